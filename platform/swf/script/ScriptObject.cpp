/*
 * Keeps an object's members in insertion order and finds them by name, by a plain scan while they
 * are few and through a hash index once there are more than eight. Find, IsReadOnly and Set all go
 * through Position, which first rebuilds the index when the member count differs from the one it
 * was built for. Reference counting is split: a retain only raises the count, while a release goes
 * to the owning heap, because freeing may follow.
 */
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
      params(Allocator<String>(h->Context())),
      index_(Allocator<uint32_t>(h->Context())) {}

namespace {

uint32_t Hash(const char* s, std::size_t n) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h = (h ^ uint8_t(s[i])) * 16777619u;
    }
    return h;
}

}  // namespace

// Linear probing from the hash, wrapping at the end. The mask needs a non-empty index whose size
// is a power of two, and the loop ends because at least half the slots are 0.
std::size_t ScriptObject::Slot(const char* name, std::size_t length, uint32_t hash) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t at = index_[i];
        if (at == 0) {
            return i;
        }
        const String& m = members[at - 1].name;
        if (m.size() == length && std::memcmp(m.data(), name, length) == 0) {
            return i;
        }
    }
}

// Eight members or fewer leave the index empty, which tells Position to scan. Nine get 32 slots;
// 17 need at least 34, so they get 64.
void ScriptObject::Reindex() {
    index_.clear();
    indexed_ = members.size();
    if (members.size() <= IndexFrom) {
        return;
    }
    std::size_t size = 32;
    while (size < members.size() * 2) {
        size *= 2;
    }
    index_.assign(size, 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const String& n = members[i].name;
        index_[Slot(n.data(), n.size(), Hash(n.data(), n.size()))] = uint32_t(i + 1);
    }
}

std::size_t ScriptObject::Position(const char* name) const {
    ScriptObject* self = const_cast<ScriptObject*>(this);
    const std::size_t length = std::strlen(name);
    // Only a changed count reveals a stale index, so code that edits members directly must not
    // swap names while keeping the count.
    if (indexed_ != members.size()) {
        self->Reindex();
    }
    if (index_.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            const String& m = members[i].name;
            // Length and first byte settle most mismatches without a call.
            if (m.size() == length && m[0] == name[0] &&
                (length <= 1 || std::memcmp(m.data() + 1, name + 1, length - 1) == 0)) {
                return i;
            }
        }
        return members.size();
    }
    const uint32_t at = index_[Slot(name, length, Hash(name, length))];
    return at != 0 ? at - 1 : members.size();
}

ScriptValue* ScriptObject::Find(const char* name) {
    const std::size_t at = Position(name);
    return at < members.size() ? &members[at].value : nullptr;
}

bool ScriptObject::IsReadOnly(const char* name) const {
    const std::size_t at = Position(name);
    return at < members.size() && members[at].readOnly;
}

const ScriptValue* ScriptObject::Find(const char* name) const {
    return const_cast<ScriptObject*>(this)->Find(name);
}

void ScriptObject::Set(const char* name, ScriptValue value, bool readOnly) {
    if (const std::size_t at = Position(name); at < members.size()) {
        members[at].value = std::move(value);
        members[at].readOnly = members[at].readOnly || readOnly;
        return;
    }
    members.push_back(Member{String(name, Allocator<char>(heap->Context())), std::move(value), readOnly});
    // Adds just the new name while the index stays at most half full; otherwise rebuilds. With 32
    // slots the 16th member still fits in place and the 17th forces a rebuild.
    if (!index_.empty() && indexed_ + 1 == members.size() && members.size() * 2 <= index_.size()) {
        const String& n = members.back().name;
        index_[Slot(n.data(), n.size(), Hash(n.data(), n.size()))] = uint32_t(members.size());
        indexed_ = members.size();
    } else {
        Reindex();
    }
}

bool ScriptObject::Remove(const char* name) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (std::strcmp(members[i].name.c_str(), name) == 0) {
            Member gone = std::move(members[i]);
            members.erase(members.begin() + std::ptrdiff_t(i));
            // The members after the erased one moved down a place, so their stored positions no
            // longer hold.
            Reindex();
            return true;  // gone releases its value after the vector is consistent
        }
    }
    return false;
}

}  // namespace swf::script
