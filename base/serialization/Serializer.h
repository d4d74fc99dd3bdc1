#pragma once
// Base of all serializers. A persistent object describes its members once in
// Serialize(Serializer*), calling Update("name", &member) inside named
// sections; a from-object serializer writes what it is shown, a to-object one
// assigns each member it finds and leaves the others untouched (so the values
// held before Serialize are the defaults).
//
// Update results: the binary reader reports "found and assigned", the XML
// reader "value changed"; a writer's result means nothing.
//
// Calling order: every SectionBegin is matched by one SectionEnd;
// ContainerBegin/ContainerEnd are called right after the container's own
// SectionBegin.
#include <concepts>
#include <map>
#include <utility>
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/PathBuilder.h"
#include "base/core/String.h"
#include "base/math/Color.h"
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/IVector2.h"
#include "base/math/IVector3.h"
#include "base/math/IVector4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"
#include "base/serialization/SerializerHint.h"

// A type with its own Serialize method is written as a section of its own.
template <class T>
concept SerializableRecord = requires(T& value, class Serializer* serializer) { value.Serialize(serializer); };

class Serializer {
public:
    enum Direction { FROM_OBJECT = 0, TO_OBJECT = 1 };
    using Flags = u32;

    struct HintInfo {
        SerializerHint::Type type;
        SerializerHint::Scope scope;
        String text;
        static const HintInfo EMPTY;
    };

    // (section path, member name, data); called by SendUpdateNotification.
    using UpdateListener = Delegate<void, const char*, const char*, void*>;

    Serializer(Direction direction, Flags flags) : direction(direction), flags(flags) {}
    virtual ~Serializer() = default;
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    virtual void SectionBegin(const char* name) = 0;
    virtual bool SectionEnd() = 0;
    virtual bool Update(const char* name, char*& data, unsigned long* length) = 0;
    virtual bool Update(const char* name, bool* data) = 0;
    virtual bool Update(const char* name, unsigned char* data) = 0;
    virtual bool Update(const char* name, signed char* data) = 0;
    virtual bool Update(const char* name, unsigned short* data) = 0;
    virtual bool Update(const char* name, short* data) = 0;
    virtual bool Update(const char* name, unsigned int* data) = 0;
    virtual bool Update(const char* name, int* data) = 0;
    virtual bool Update(const char* name, float* data) = 0;
    virtual bool Update(const char* name, String* data) = 0;
    virtual bool Update(const char* name, Vector2* data) = 0;
    virtual bool Update(const char* name, Vector3* data) = 0;
    virtual bool Update(const char* name, Vector4* data) = 0;
    virtual bool Update(const char* name, IVector2* data) = 0;
    virtual bool Update(const char* name, IVector3* data) = 0;
    virtual bool Update(const char* name, IVector4* data) = 0;
    virtual bool Update(const char* name, Quaternion* data) = 0;
    virtual bool Update(const char* name, Color* data) = 0;
    virtual bool Update(const char* name, FRect* data) = 0;
    virtual bool Update(const char* name, IRect* data) = 0;
    // Returns the element count to use: count when writing, the stored count
    // when reading.
    virtual unsigned int ContainerBegin(unsigned int count) = 0;
    virtual void ContainerEnd() = 0;
    // Hints are for editors: no serializer of the program uses them.
    virtual void SetHint(const SerializerHint&) {}

    // True once a reading serializer has left something unread because the
    // heap could not spare it (a container the heap cannot hold beside its
    // reserve, or the whole file): what it read is then not all the file holds.
    // A writer: it stopped writing for want of memory, its output is unusable.
    virtual bool WasRefusedForRoom() const { return leftUnreadForRoom; }
    // For what a reader's caller makes of what it reads (objects, casts): one
    // it could not hold is left unread as the serializer's own would be.
    void NoteLeftUnreadForRoom() { leftUnreadForRoom = true; }
    // True when `bytes` of elements (a count read from a file times their
    // size) can be taken from the current heap now, and the default heap
    // keeps its reserve after; false never ends the program.
    static bool CanHold(u64 bytes);

    Direction GetDirection() const { return direction; }
    Flags GetFlags() const { return flags; }
    bool IsReading() const { return direction == TO_OBJECT; }

    void AddUpdateListener(const UpdateListener& listener) { updateListeners.push_back(listener); }
    void SendUpdateNotification(const char* name, void* data);

    // Elements are named "NAME_i"; records are sections of that name.
    template <class T>
    bool Update(const char* name, std::vector<T>* values) {
        return Update(name, values, ~0u);
    }
    // The same, reading at most maxCount elements: the last ones the file
    // holds (those before are not read). A count read from a file is bounded
    // so before anything is sized by it.
    template <class T>
    bool Update(const char* name, std::vector<T>* values, unsigned maxCount);
    // Pairs in key order, each a section "NAME_pairI" holding "Key" and "Value".
    template <class K, class V>
    bool Update(const char* name, std::map<K, V>* values) {
        return Update(name, values, ~0u);
    }
    // The same, reading at most maxCount pairs: the last ones the file holds.
    template <class K, class V>
    bool Update(const char* name, std::map<K, V>* values, unsigned maxCount);

protected:
    // A tree node's links and colour beside its pair.
    static constexpr u64 kMapNodeOverhead = 32;
    // The name of element `index` of container `name`: "NAME_I" (pair false)
    // or "NAME_pairI", as "%s_%d" / "%s_pair%d" format it. Written into the
    // buffer when it fits (containers name every element: no heap block per
    // element), else into spill.
    class ElementName {
    public:
        ElementName(const char* name, bool pair, unsigned index);
        ElementName(const ElementName&) = delete;
        ElementName& operator=(const ElementName&) = delete;
        const char* c_str() const { return text; }

    private:
        char buffer[96];
        String spill;
        const char* text;
    };

    template <class T>
    void UpdateElement(const char* name, T* value) {
        if constexpr (SerializableRecord<T>) {
            SectionBegin(name);
            value->Serialize(this);
            SectionEnd();
        } else {
            Update(name, value);
        }
    }

    Direction direction;
    Flags flags;
    bool leftUnreadForRoom = false;
    PathBuilder sectionPath;
    std::vector<UpdateListener> updateListeners;
    std::vector<HintInfo> hints[3];
};

template <class T>
bool Serializer::Update(const char* name, std::vector<T>* values, unsigned maxCount) {
    SectionBegin(name);
    unsigned int count = ContainerBegin(unsigned(values->size()));
    unsigned int first = 0;  // the file's index of the first element read
    if (IsReading()) {
        // The count comes from the file (a node takes as little as 3 bytes):
        // elements the heap cannot hold leave the container empty.
        if (count > maxCount) {
            first = count - maxCount;
            count = maxCount;
        }
        if (!CanHold(u64(count) * sizeof(T))) {
            leftUnreadForRoom = leftUnreadForRoom || count > 0;
            count = first = 0;
        }
        values->resize(count);
    }
    for (unsigned int i = 0; i < count && i < values->size(); ++i) {
        const ElementName elementName(name, false, first + i);
        UpdateElement(elementName.c_str(), &(*values)[i]);
    }
    ContainerEnd();
    return SectionEnd();
}

template <class K, class V>
bool Serializer::Update(const char* name, std::map<K, V>* values, unsigned maxCount) {
    SectionBegin(name);
    unsigned int count = ContainerBegin(unsigned(values->size()));
    if (IsReading()) {
        values->clear();
        // As for vectors; every entry is a tree node of its own.
        const unsigned int first = count > maxCount ? count - maxCount : 0;
        if (!CanHold(u64(count - first) * (sizeof(typename std::map<K, V>::value_type) + kMapNodeOverhead))) {
            leftUnreadForRoom = leftUnreadForRoom || count > first;
            count = 0;
        }
        for (unsigned int i = first; i < count; ++i) {
            const ElementName pairName(name, true, i);
            SectionBegin(pairName.c_str());
            K key{};
            V value{};
            UpdateElement("Key", &key);
            UpdateElement("Value", &value);
            SectionEnd();
            (*values)[key] = std::move(value);
        }
    } else {
        unsigned int i = 0;
        for (auto& [stored, value] : *values) {
            const ElementName pairName(name, true, i++);
            SectionBegin(pairName.c_str());
            K key = stored;
            UpdateElement("Key", &key);
            UpdateElement("Value", &value);
            SectionEnd();
        }
    }
    ContainerEnd();
    return SectionEnd();
}
