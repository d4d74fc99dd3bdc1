#pragma once
// Root of serialisable and factory-made classes: a name and the class name of
// the dynamic type (demangled run-time type information, e.g. "GameElement"
// or "Singleton<Environment, 4>").
#include <typeinfo>

#include "base/core/ClassName.h"
#include "base/core/String.h"

class Serializer;

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    // Null in the base; no class overrides it.
    virtual void* GetInvoker(int);
    // Class name of the dynamic type.
    virtual String GetType() const;
    // Reads and writes nothing in the base.
    virtual void Serialize(Serializer* serializer);
    // Object "ClassName" [address in hex]; the argument is not used.
    virtual String ToString(const char* unused) const;

    const String& GetName() const { return name; }
    void SetName(const String& newName) { name = newName; }

protected:
    String name;
};

template <class T>
String ExtractClassName(const T& object) {
    return ExtractClassNameFromString(typeid(object).name());
}
