#include "platform/swf/script/ScriptObject.h"

#include <cstring>

#include "platform/swf/script/ObjectHeap.h"

namespace swf::script {

void RetainObject(ScriptObject* object) { ++object->refs; }

void ReleaseObject(ScriptObject* object) { object->heap->Release(object); }

ScriptObject::ScriptObject(ObjectHeap* h, ObjectKind k, uint64_t s)
    : heap(h),
      kind(k),
      serial(s),
      members(Allocator<Member>(h->Context())),
      elements(Allocator<ScriptValue>(h->Context())),
      pool(Allocator<const char*>(h->Context())),
      poolValues(Allocator<ScriptValue>(h->Context())),
      params(Allocator<String>(h->Context())) {}

ScriptValue* ScriptObject::Find(const char* name) {
    const std::size_t length = std::strlen(name);
    for (Member& m : members) {
        // Length and first byte settle most mismatches without a call.
        if (m.name.size() == length && m.name[0] == name[0] &&
            (length <= 1 || std::memcmp(m.name.data() + 1, name + 1, length - 1) == 0)) {
            return &m.value;
        }
    }
    return nullptr;
}

const ScriptValue* ScriptObject::Find(const char* name) const {
    return const_cast<ScriptObject*>(this)->Find(name);
}

void ScriptObject::Set(const char* name, ScriptValue value) {
    if (ScriptValue* v = Find(name)) {
        *v = std::move(value);
        return;
    }
    members.push_back(Member{String(name, Allocator<char>(heap->Context())), std::move(value)});
}

bool ScriptObject::Remove(const char* name) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (std::strcmp(members[i].name.c_str(), name) == 0) {
            Member gone = std::move(members[i]);
            members.erase(members.begin() + std::ptrdiff_t(i));
            return true;  // gone releases its value after the vector is consistent
        }
    }
    return false;
}

}  // namespace swf::script
