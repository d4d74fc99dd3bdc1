#pragma once
// Reference-counted copy-on-write string of 8- or 16-bit characters. The
// representation is one allocation: count (atomic), length, capacity
// (characters after the header, terminator included), data pointer, then the
// characters. Copies share it; writing gives the writer a private one.
// Growth follows the length: every assignment of a longer text allocates the
// exact size.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/StrFormat.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename T, typename Tag = TagMarker<0>, typename Interface = vesk::DefaultContainerInterface>
class GearBasicString {
public:
    struct Rep {
        std::atomic<std::int32_t> refCount;
        std::uint32_t length;
        std::uint32_t capacity;
        T* data;
    };

    explicit GearBasicString(Interface interface = Interface()) : m_interface(interface) {}
    GearBasicString(const GearBasicString& other) : m_interface(other.m_interface), m_rep(other.m_rep) {
        if (m_rep != nullptr) m_rep->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    GearBasicString& operator=(const GearBasicString& other) {
        if (m_rep == other.m_rep) return *this;
        if (other.m_rep != nullptr) other.m_rep->refCount.fetch_add(1, std::memory_order_relaxed);
        Release(m_rep);
        m_rep = other.m_rep;
        return *this;
    }
    ~GearBasicString() { Release(m_rep); }

    // Copies text up to its terminator (null: empty); writes no terminator.
    void Assign(const T* text) {
        unsigned long n = 0;
        if (text != nullptr) {
            while (text[n] != 0) ++n;
        }
        SetLength(n);
        if (n != 0) std::memmove(m_rep->data, text, n * sizeof(T));
    }

    // A terminated text; makes room for the terminator when there is none.
    const T* CStr() const {
        if (m_rep == nullptr) {
            m_rep = NewRep(2);
            m_rep->length = 0;
        } else if (m_rep->capacity == m_rep->length) {
            Rep* bigger = NewRep(static_cast<unsigned long>(m_rep->length) + 2);
            bigger->length = m_rep->length;
            std::memcpy(bigger->data, m_rep->data, m_rep->length * sizeof(T));
            Release(m_rep);
            m_rep = bigger;
        }
        m_rep->data[m_rep->length] = 0;
        return m_rep->data;
    }

    // Formats into the string (StrFormat); a result of length 0 leaves the
    // string as it was. Returns the result length.
    int Format(const T* format, ...) {
        va_list args;
        va_start(args, format);
        int n = VFormat(format, args);
        va_end(args);
        return n;
    }
    int VFormat(const T* format, va_list args) {
        va_list measure;
        va_copy(measure, args);
        int n = StrFormat::vsnprintf(static_cast<T*>(nullptr), 0, format, measure);
        va_end(measure);
        if (n <= 0) return 0;
        SetLength(static_cast<unsigned long>(n));
        StrFormat::vsnprintf(m_rep->data, m_rep->capacity, format, args);
        return n;
    }

    std::uint32_t Length() const { return m_rep != nullptr ? m_rep->length : 0; }
    std::uint32_t Capacity() const { return m_rep != nullptr ? m_rep->capacity : 0; }
    // How many strings share the representation (0 without one).
    std::int32_t ShareCount() const { return m_rep != nullptr ? m_rep->refCount.load() : 0; }
    const Rep* GetRep() const { return m_rep; }

    // String sizing: a private representation that holds length characters.
    void SetLength(unsigned long length) {
        if (m_rep == nullptr) {
            if (length == 0) return;
            m_rep = NewRep(length + 1);
        } else if (m_rep->length < length) {
            Rep* bigger = NewRep(length + 1);
            std::memcpy(bigger->data, m_rep->data, m_rep->length * sizeof(T));
            Release(m_rep);
            m_rep = bigger;
        } else if (m_rep->refCount.load(std::memory_order_acquire) > 1) {
            Rep* own = NewRep(static_cast<unsigned long>(m_rep->length) + 1);
            std::memcpy(own->data, m_rep->data, m_rep->length * sizeof(T));
            Release(m_rep);
            m_rep = own;
        }
        m_rep->length = static_cast<std::uint32_t>(length);
    }

private:
    Rep* NewRep(unsigned long capacity) const {
        if (capacity > (UINT32_MAX - sizeof(Rep)) / sizeof(T)) Private::OutOfMemory(capacity);
        unsigned long bytes = sizeof(Rep) + capacity * sizeof(T);
        Rep* rep = static_cast<Rep*>(Private::Checked(m_interface.Alloc(bytes), bytes));
        new (&rep->refCount) std::atomic<std::int32_t>(1);
        rep->length = 0;
        rep->capacity = static_cast<std::uint32_t>(capacity);
        rep->data = reinterpret_cast<T*>(rep + 1);
        return rep;
    }
    void Release(Rep* rep) const {
        if (rep != nullptr && rep->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) m_interface.Free(rep);
    }

    Interface m_interface;
    mutable Rep* m_rep = nullptr;
};

}  // namespace VeskGear
