#pragma once
// ActionScript objects whose methods run middleware code. Each player keeps
// a list of native classes (name, create function); every movie gets them
// registered through the port, and constructing one in a script makes the
// factory create the native object and bind its methods. Every native
// object also answers valueOf and toString.
#include "platform/swf/FI.h"
#include "ui_middleware/ASObject.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/GearBasicString.h"

namespace vesk {

class PlayerPrivate;

class NativeObject {
public:
    using Function = ASValue (*)(NativeObject* self, unsigned short argc, const ASValue* args);
    using CreateFunction = NativeObject* (*)(Player* player, ASObject& object, unsigned short argc,
                                             const ASValue* args);

    class Factory {
    public:
        // The built-in classes, in index order: 0 "DataProvider".
        explicit Factory(Player* owner);
        ~Factory();
        Factory(const Factory&) = delete;
        Factory& operator=(const Factory&) = delete;

        // Registers every class on target with the given core (null: the
        // current movie's, which a movie still loading is not yet).
        void RegisterAllNativeObjects(void* target, PC_Object* core = nullptr);
        // Null for an index outside the list or a create function that
        // refuses; otherwise the object with valueOf and toString bound.
        NativeObject* Create(ASObject& object, unsigned int index, unsigned short argc, const ASValue* args);
        // Runs the destructor and frees; null ignored.
        static void Destroy(NativeObject* native);
        unsigned int GetClassCount() const { return m_classes.Size(); }

    private:
        struct Class {
            VeskGear::GearBasicString<char> name;
            CreateFunction create;
        };
        Player* m_owner;
        VeskGear::BaseSacVector<Class> m_classes;
    };

    NativeObject(Player* player, ASObject& object);
    virtual ~NativeObject();
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;

    // -1 without player state; binds function as method name of the object.
    Result SetFunction(const char* name, Function function);
    void CallFunction(Function function, unsigned short argc, const ASValue* args, ASValue& result);
    Player* GetPlayer() const;
    ASValue ValueOf();
    const char* GetClassName() const { return m_className; }

    static ASValue NativeObjectValueOf(NativeObject* self, unsigned short argc, const ASValue* args);
    static ASValue NativeObjectToString(NativeObject* self, unsigned short argc, const ASValue* args);

protected:
    // A handle on the script object this native object serves. It counts the
    // object, so the two live until the movie's core goes: the core then
    // destroys the native object after the movie's handles died, and the
    // handle gives back no reference to the going core.
    ASObject m_self;
    PlayerPrivate* m_state;
    const char* m_className = nullptr;
};

}  // namespace vesk
