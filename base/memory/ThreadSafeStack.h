#pragma once
// A stack of 16 entries kept in a slice of the calling thread's block: every
// thread sees its own stack. Push/Pop report false instead of overflowing or
// removing the base entry; the caller decides what that means.
#include "base/memory/ThreadLocalStorageBase.h"

template <typename T>
class ThreadSafeStack {
public:
    static constexpr u32 kCapacity = 16;
    struct Data {
        T items[kCapacity];
        u32 count;
    };

    void Reserve() { offset = ThreadLocalStorageBase::Reserve(sizeof(Data)); }
    bool IsReserved() const { return offset != kNone; }

    // The calling thread's stack, or null when the thread has no block.
    Data* Get() const {
        u8* block = ThreadLocalStorageBase::GetBlock();
        return block != nullptr && offset != kNone ? reinterpret_cast<Data*>(block + offset) : nullptr;
    }
    Data* GetOrCreate() const {
        u8* block = ThreadLocalStorageBase::GetOrCreateBlock();
        return block != nullptr && offset != kNone ? reinterpret_cast<Data*>(block + offset) : nullptr;
    }

    static bool Push(Data& d, const T& value) {
        if (d.count >= kCapacity) return false;
        d.items[d.count++] = value;
        return true;
    }
    // Removes the top entry; never the base entry.
    static bool Pop(Data& d) {
        if (d.count <= 1) return false;
        --d.count;
        return true;
    }

private:
    static constexpr u32 kNone = 0xFFFFFFFFu;
    u32 offset = kNone;
};
