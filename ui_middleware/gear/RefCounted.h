#pragma once
// Base of reference-counted objects made with MemHelperAlloc. The count only
// changes atomically, so the last release may happen on any thread; at zero
// the object is destroyed in place and its memory goes back to the hook.
#include <atomic>
#include <cstdint>

namespace VeskGear {

class RefCounted {
public:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // One more reference unless the count is already zero (the object is
    // being destroyed): one compare-exchange step, so a dying object is never
    // revived.
    bool TryAddRef() {
        std::int32_t count = m_refCount.load(std::memory_order_relaxed);
        while (count > 0) {
            if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }
    // Destroys the object when the count reaches zero.
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) DeleteRefCounted(this);
    }
    std::int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Runs the virtual destructor in place and frees the memory.
    static void DeleteRefCounted(RefCounted* object);

private:
    std::atomic<std::int32_t> m_refCount{0};
};

}  // namespace VeskGear
