/*
 * Keeps a contiguous array of untyped pointers and never frees what they point to. PushBack and
 * Insert call Grow for room and, in the middle, a gap, then write the slot and raise the size.
 * Grow itself leaves the size unchanged, and a reallocation invalidates earlier pointers into the
 * array.
 */
#pragma once
// Growable array of pointers, moved as raw memory; same growth as
// BaseSacVector. Elements are void*; At<T*>() reads them typed.
#include <cstdint>
#include <cstring>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename Interface = vesk::DefaultContainerInterface, typename Tag = TagMarker<0>>
class BaseVectorUtil {
public:
    explicit BaseVectorUtil(Interface interface = Interface()) : m_interface(interface) {}
    ~BaseVectorUtil() { Clear(); }
    BaseVectorUtil(const BaseVectorUtil&) = delete;
    BaseVectorUtil& operator=(const BaseVectorUtil&) = delete;

    void Grow(unsigned long newSize, unsigned long gapIndex, bool exact) {
        if (gapIndex > m_size) gapIndex = m_size;
        if (m_capacity >= newSize && gapIndex == m_size) return;
        void** items = m_items;
        if (m_capacity < newSize) {
            unsigned long capacity = newSize;
            if (!exact) {
                // Half of 1 rounds down to 0, so the requested size takes over at first: single
                // appends give capacities 1, 2, 3, 4, 6, 9.
                capacity = m_capacity + m_capacity / 2;
                if (capacity < newSize) capacity = newSize;
            }
            // Bounds the byte count to 32 bits before the multiplication.
            if (capacity > UINT32_MAX / sizeof(void*)) Private::OutOfMemory(capacity);
            unsigned long bytes = capacity * sizeof(void*);
            items = static_cast<void**>(Private::Checked(m_interface.Alloc(bytes), bytes));
            m_capacity = std::uint32_t(capacity);
        }
        if (m_items != nullptr) {
            if (items != m_items) std::memcpy(items, m_items, gapIndex * sizeof(void*));
            unsigned long shift = newSize > m_size ? newSize - m_size : 0;
            // Source and target overlap when the buffer is kept, hence memmove. Inserting at 1
            // with size and capacity 4 gets room for 6, copies slot 0 and moves slots 1 to 3 up to
            // 2 to 4.
            std::memmove(items + gapIndex + shift, m_items + gapIndex, (m_size - gapIndex) * sizeof(void*));
            if (items != m_items) m_interface.Free(m_items);
        }
        m_items = items;
    }

    void PushBack(void* value) {
        Grow(m_size + 1ul, m_size, false);
        m_items[m_size++] = value;
    }
    void Insert(unsigned long index, void* value) {
        if (index > m_size) index = m_size;
        Grow(m_size + 1ul, index, false);
        m_items[index] = value;
        ++m_size;
    }
    // Leaves an empty array that can be filled again.
    void Clear() {
        m_interface.Free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_size = 0;
    }

    std::uint32_t Size() const { return m_size; }
    std::uint32_t Capacity() const { return m_capacity; }
    void*& operator[](unsigned long i) { return m_items[i]; }
    void* operator[](unsigned long i) const { return m_items[i]; }
    template <typename P>
    P At(unsigned long i) const {
        return static_cast<P>(m_items[i]);
    }

private:
    Interface m_interface;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
    void** m_items = nullptr;
};

}  // namespace VeskGear
