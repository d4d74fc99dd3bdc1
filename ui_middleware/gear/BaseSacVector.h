#pragma once
// Growable array whose memory comes from its allocation interface. Grow opens
// room and a gap; the caller constructs the new elements and sets the size.
// Capacity grows by half (at least to the size asked) and never shrinks.
#include <cstdint>
#include <new>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename T, typename Interface = vesk::DefaultContainerInterface, typename Tag = TagMarker<0>, int N = 0>
class BaseSacVector {
public:
    explicit BaseSacVector(Interface interface = Interface()) : m_interface(interface) {}
    ~BaseSacVector() { Clear(); }
    BaseSacVector(const BaseSacVector&) = delete;
    BaseSacVector& operator=(const BaseSacVector&) = delete;

    // Room for newSize elements with a gap of newSize - size at gapIndex
    // (elements from gapIndex on move up); size is unchanged.
    void Grow(unsigned long newSize, unsigned long gapIndex, bool exact) {
        if (gapIndex > m_size) gapIndex = m_size;
        if (m_capacity >= newSize && gapIndex == m_size) return;
        T* items = m_items;
        if (m_capacity < newSize) {
            unsigned long capacity = newSize;
            if (!exact) {
                capacity = m_capacity + m_capacity / 2;
                if (capacity < newSize) capacity = newSize;
            }
            if (capacity > UINT32_MAX || capacity > UINT32_MAX / sizeof(T)) Private::OutOfMemory(capacity);
            unsigned long bytes = capacity * sizeof(T);
            items = static_cast<T*>(Private::Checked(m_interface.Alloc(bytes), bytes));
            m_capacity = std::uint32_t(capacity);
        }
        if (m_items != nullptr) {
            if (items != m_items) {
                for (unsigned long i = 0; i < gapIndex; ++i) Move(m_items + i, items + i);
            }
            if (newSize > m_size) {
                unsigned long shift = newSize - m_size;
                for (unsigned long i = m_size; i-- > gapIndex;) Move(m_items + i, items + i + shift);
            } else if (items != m_items) {
                for (unsigned long i = gapIndex; i < m_size; ++i) Move(m_items + i, items + i);
            }
            if (items != m_items) m_interface.Free(m_items);
        }
        m_items = items;
    }

    void PushBack(const T& value) {
        T copy(value);  // value may live in this array, which Grow may move
        Grow(m_size + 1ul, m_size, false);
        new (m_items + m_size) T(copy);
        ++m_size;
    }
    void Insert(unsigned long index, const T& value) {
        if (index > m_size) index = m_size;
        T copy(value);  // value may live in this array
        Grow(m_size + 1ul, index, false);
        new (m_items + index) T(copy);
        ++m_size;
    }
    void PopBack() {
        if (m_size == 0) return;
        m_items[--m_size].~T();
    }
    // Exactly n elements: new ones value-initialised, surplus destroyed.
    void Resize(unsigned long n) {
        Grow(n, m_size, true);
        for (unsigned long i = m_size; i < n; ++i) new (m_items + i) T();
        for (unsigned long i = n; i < m_size; ++i) m_items[i].~T();
        m_size = std::uint32_t(n);
    }
    // Destroys the elements and frees the items.
    void Clear() {
        for (std::uint32_t i = 0; i < m_size; ++i) m_items[i].~T();
        m_interface.Free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_size = 0;
    }

    std::uint32_t Size() const { return m_size; }
    std::uint32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_size == 0; }
    T& operator[](unsigned long i) { return m_items[i]; }
    const T& operator[](unsigned long i) const { return m_items[i]; }
    T& Back() { return m_items[m_size - 1]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_size; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_size; }
    const Interface& GetInterface() const { return m_interface; }

private:
    static void Move(T* from, T* to) {
        new (to) T(*from);
        from->~T();
    }

    Interface m_interface;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
    T* m_items = nullptr;
};

template <typename T>
using GearVector = BaseSacVector<T>;

}  // namespace VeskGear
