#pragma once
// A growable array of plain values kept in handle memory. The element
// pointer is a cache of the storage's handle: owners refresh it after every
// compaction and at the start of each frame, because blocks move.
#include <cstring>
#include <type_traits>

#include "sound/events/HandleMemory.h"

template <typename T>
struct PODHandleArray {
    static_assert(std::is_trivially_copyable_v<T>);

    Handle handle = NullHandle;
    T* elements = nullptr;
    s32 count = 0;
    s32 capacity = 0;
    s32 fixed = 0;

    PODHandleArray() = default;
    PODHandleArray(const PODHandleArray&) = delete;
    PODHandleArray& operator=(const PODHandleArray&) = delete;
    ~PODHandleArray() { Free(); }

    // Re-reads the element pointer from the handle.
    T* Refresh() {
        elements = Handle_Get<T>(handle);
        return elements;
    }

    // Room for one more element: capacity grows to the largest of count + 1,
    // 4 and twice the old capacity. False (array unchanged) when it cannot.
    bool ReserveOneMore() {
        if (capacity >= count + 1) return true;
        if (fixed) return false;
        s64 grown = s64(capacity) * 2;
        if (grown < count + 1) grown = count + 1;
        if (grown < 4) grown = 4;
        if (grown * s64(sizeof(T)) > 0x7FFFFF00) return false;
        const Handle storage = Handle_Allocate(s32(grown * s64(sizeof(T))));
        T* fresh = Handle_Get<T>(storage);
        if (fresh == nullptr) return false;
        T* old = Refresh();
        if (count && old) std::memcpy(static_cast<void*>(fresh), old, size_t(count) * sizeof(T));
        Handle_Free(handle);
        handle = storage;
        elements = fresh;
        capacity = s32(grown);
        return true;
    }

    bool Append(const T& value) {
        if (!ReserveOneMore()) return false;
        Refresh()[count++] = value;
        return true;
    }

    // The last element moves into the gap; order is not kept.
    void RemoveAt(s32 index) {
        if (index < 0 || index >= count || Refresh() == nullptr) return;
        elements[index] = elements[count - 1];
        --count;
    }

    void Free() {
        Handle_Free(handle);
        handle = NullHandle;
        elements = nullptr;
        count = 0;
        capacity = 0;
    }
};
