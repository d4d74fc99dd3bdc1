/*
 * Holds a run of elements whose number is set by Init and stays the same until the next Init or
 * Clear. Both release the old block first, so earlier iterators and references become invalid.
 */
#pragma once
// Fixed array allocated once with exactly its elements; iterators are
// element pointers.
#include <new>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename T, typename Interface = vesk::DefaultContainerInterface, typename Tag = TagMarker<0>>
class SacArray {
public:
    explicit SacArray(Interface interface = Interface()) : m_interface(interface) {}
    ~SacArray() { Clear(); }
    SacArray(const SacArray&) = delete;
    SacArray& operator=(const SacArray&) = delete;

    // Replaces the contents by count value-initialised elements.
    void Init(unsigned long count) {
        Clear();
        if (count == 0) return;
        // Keeps the byte count within 32 bits: with 16-byte elements, at most 268435455 are
        // accepted.
        if (count > UINT32_MAX / sizeof(T)) Private::OutOfMemory(count);
        unsigned long bytes = count * sizeof(T);
        m_first = static_cast<T*>(Private::Checked(m_interface.Alloc(bytes), bytes));
        // m_end moves on only after an element is constructed, so Clear never destroys one that
        // was not.
        for (m_end = m_first; m_end != m_first + count; ++m_end) new (m_end) T();
    }
    void Clear() {
        for (T* p = m_first; p != m_end; ++p) p->~T();
        m_interface.Free(m_first);
        // Both become null, so a second Clear, or the destructor after it, finds no elements.
        m_first = m_end = nullptr;
    }

    unsigned long Size() const { return static_cast<unsigned long>(m_end - m_first); }
    T& operator[](unsigned long i) { return m_first[i]; }
    const T& operator[](unsigned long i) const { return m_first[i]; }
    T* begin() { return m_first; }
    T* end() { return m_end; }
    const T* begin() const { return m_first; }
    const T* end() const { return m_end; }

private:
    Interface m_interface;
    T* m_first = nullptr;
    T* m_end = nullptr;
};

}  // namespace VeskGear
