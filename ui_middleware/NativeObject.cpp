/*
 * Connects script classes to native code. The factory keeps a list of classes and registers each
 * with the movie's core under its position in the list; creating an object by that number runs the
 * class's create function, ties the result to the script object and binds the two default methods.
 * Methods go to the core as opaque pointers and run with the native object as their first
 * argument.
 */
#include "ui_middleware/NativeObject.h"

#include "platform/swf/FI.h"
#include "ui_middleware/ASHelperPrivate.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

namespace {

// The core keeps a method as an opaque pointer and hands it back unchanged.
void* AsCoreFunction(NativeObject::Function function) { return reinterpret_cast<void*>(function); }

PC_Object* CoreOf(PlayerPrivate* state) {
    return state != nullptr && state->movie != nullptr ? state->movie->GetCore() : nullptr;
}

}  // namespace

NativeObject::Factory::Factory(Player* owner) : m_owner(owner), m_classes(DefaultContainerInterface(owner)) {
    Class dataProvider{VeskGear::GearBasicString<char>(DefaultContainerInterface(owner)),
                       &DataProviderPrivate::Create};
    dataProvider.name.Assign("DataProvider");
    m_classes.PushBack(dataProvider);
}

NativeObject::Factory::~Factory() { m_classes.Clear(); }

void NativeObject::Factory::RegisterAllNativeObjects(void* target, PC_Object* core) {
    if (core == nullptr) core = CoreOf(m_owner->GetPrivate());
    if (core == nullptr) return;
    // The list position is the number the core is given and Create looks up, so reordering the
    // classes would make a script's class create the wrong object.
    for (unsigned int i = 0; i < m_classes.Size(); ++i) {
        FI_RegisterNativeObject(core, m_classes[i].name.CStr(), int(i), target);
    }
}

NativeObject* NativeObject::Factory::Create(ASObject& object, unsigned int index, unsigned short argc,
                                            const ASValue* args) {
    // The index is unsigned, so a negative number is refused here too: -1 arrives as 4294967295.
    if (index >= m_classes.Size()) return nullptr;
    NativeObject* native = m_classes[index].create(m_owner, object, argc, args);
    if (native == nullptr) return nullptr;
    // SetFunction binds on the object m_self names, so the handle has to be right before the two
    // calls below.
    native->m_self = object;
    // Borrowed from the factory's list, not copied: it holds only while that entry's string stays
    // unchanged.
    native->m_className = m_classes[index].name.CStr();
    native->SetFunction("valueOf", &NativeObjectValueOf);
    native->SetFunction("toString", &NativeObjectToString);
    return native;
}

void NativeObject::Factory::Destroy(NativeObject* native) {
    if (native == nullptr) return;
    // The virtual destructor runs the derived part first. The same address is then freed, so a
    // create function must allocate through MemAllocStub and keep the NativeObject base at the
    // start of the block.
    native->~NativeObject();
    MemAllocStub::Free(native);
}

NativeObject::NativeObject(Player* player, ASObject& object) : m_self(object), m_state(player->GetPrivate()) {}

// The self handle goes with the members: it gives its reference back while
// the movie lives.
NativeObject::~NativeObject() = default;

Result NativeObject::SetFunction(const char* name, Function function) {
    if (m_state == nullptr) return Result::kFailed;
    PlayerLock lock(m_state);
    FI_SetClientNativeObjFunction(CoreOf(m_state), name, this, m_self.GetObject(), AsCoreFunction(function));
    return Result::kOk;
}

void NativeObject::CallFunction(Function function, unsigned short argc, const ASValue* args, ASValue& result) {
    result = function(this, argc, args);
}

Player* NativeObject::GetPlayer() const { return m_state != nullptr ? m_state->owner : nullptr; }

ASValue NativeObject::ValueOf() {
    ASValue value(GetPlayer());
    value.Set(m_self);
    return value;
}

ASValue NativeObject::NativeObjectValueOf(NativeObject* self, unsigned short, const ASValue*) {
    return self->ValueOf();
}

ASValue NativeObject::NativeObjectToString(NativeObject* self, unsigned short, const ASValue*) {
    VeskGear::GearBasicString<char16_t> text{DefaultContainerInterface(self->GetPlayer())};
    // Class names are ASCII; widened unit by unit.
    char16_t name[64] = {};
    // Copies at most 63 units, so the last of the 64 stays zero and ends the text. A longer name
    // is cut, and a null name leaves the text empty.
    for (unsigned i = 0; self->m_className != nullptr && self->m_className[i] != 0 && i + 1 < 64; ++i) {
        // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9
        // where char is signed.
        name[i] = char16_t(static_cast<unsigned char>(self->m_className[i]));
    }
    text.Format(u"[object %s]", name);
    ASValue value(self->GetPlayer());
    value.Set(text.CStr());
    return value;
}

}  // namespace vesk
