#pragma once
// Intrusive reference count. The creator holds the first reference; the last
// RemoveReference deletes the object through its virtual destructor.
// The count is atomic: loader threads drop references to objects the main
// thread also holds (files, textures, shaders).
#include <atomic>

#include "platform/os/OSTypes.h"

class ReferenceCounted {
public:
    ReferenceCounted() : referenceCount(1) {}
    // A copy is a new object: it starts with its creator's single reference.
    ReferenceCounted(const ReferenceCounted&) : referenceCount(1) {}
    ReferenceCounted& operator=(const ReferenceCounted&) { return *this; }
    virtual ~ReferenceCounted() = default;

    void AddReference() const { referenceCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; deletes the object when it was the last one.
    void RemoveReference() const {
        if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    // Adds a reference unless the count already reached 0 (the object is being
    // destroyed): caches that hand out listed objects never revive a dying one.
    bool TryAddReference() const {
        s32 count = referenceCount.load(std::memory_order_relaxed);
        while (count > 0) {
            if (referenceCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
        }
        return false;
    }

    s32 GetReferenceCount() const { return referenceCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<s32> referenceCount;
};
