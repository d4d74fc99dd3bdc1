#pragma once
// One script object: its members in insertion order and the counted
// references it holds (member values, array elements, prototype, scope).
// Past a few members a hash index beside the order finds a name in constant
// time, so a script that adds members in a loop stays linear.
// The count is shared by script values, FI_ holders and the timelines; the
// heap frees an object when it reaches 0 and sweeps cycles now and then.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ScriptValue.h"

class ScriptThread;
class SObject;

namespace swf::script {

class ObjectHeap;

enum class ObjectKind : uint8_t {
    Object,      // plain objects, also made by new
    Array,       // elements apart from the named members
    Function,    // a script function: body, parameters, pool, scope
    Native,      // a built-in or middleware function
    Clip,        // a timeline; its members are the timeline's variables
    TextField,   // an edit text on a display list
    Activation,  // the locals of one function call
};

struct Member {
    String name;
    ScriptValue value;
    bool readOnly = false;  // a script's assignment leaves it as it is; native code may still change it
};

class ScriptObject {
public:
    ScriptObject(ObjectHeap* heap, ObjectKind kind, uint64_t serial);
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    ObjectHeap* const heap;
    const ObjectKind kind;
    const uint64_t serial;  // never reused: tells a bound object from a later one at the same address
    uint32_t refs = 0;

    ScriptObject* proto = nullptr;  // counted
    ScriptObject* scope = nullptr;  // counted: a function's defining scope, an activation's outer one
    Vector<Member> members;
    Vector<ScriptValue> elements;   // arrays

    // Functions: the body and pool point into the block that defined them,
    // which lives as long as the movie.
    const uint8_t* body = nullptr;
    std::size_t bodySize = 0;
    Vector<const char*> pool;
    Vector<ScriptValue> poolValues;  // the pool's strings as values, made on first use
    Vector<String> params;

    // Natives: a built-in (builtin != 0) or a middleware method / class.
    int builtin = 0;
    void* nativeFunction = nullptr;
    void* nativeObject = nullptr;
    uint64_t boundSerial = 0;  // the object a middleware method was bound on
    int classIndex = -1;       // a native class constructor

    void* nativeData = nullptr;  // a middleware object owned by this one
    ScriptThread* clip = nullptr;  // weak: cleared when the timeline goes
    SObject* text = nullptr;       // weak: cleared when the edit text goes

    // Own members only.
    ScriptValue* Find(const char* name);
    const ScriptValue* Find(const char* name) const;
    // Overwrites the member or appends it; readOnly marks it so for scripts
    // (an overwrite without it keeps the mark).
    void Set(const char* name, ScriptValue value, bool readOnly = false);
    // A member a script may not assign.
    bool IsReadOnly(const char* name) const;
    bool Remove(const char* name);

    // Heap bookkeeping.
    ScriptObject* prev = nullptr;
    ScriptObject* next = nullptr;
    int64_t trial = 0;
    bool marked = false;
    bool freeing = false;

private:
    static constexpr std::size_t IndexFrom = 8;  // members scanned in order up to this many
    // Slot of name in index_ (its member position + 1, or 0 where it would go).
    std::size_t Slot(const char* name, std::size_t length, uint32_t hash) const;
    void Reindex();
    // Position of the own member of that name, or members.size().
    std::size_t Position(const char* name) const;
    // Open addressing, a power of two at least twice the members; stale when
    // members changed size behind our back (the heap empties them directly).
    Vector<uint32_t> index_;
    std::size_t indexed_ = 0;
};

}  // namespace swf::script
