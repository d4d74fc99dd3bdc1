/*
 * Ties an object's reference count to the lifetime of its holders: construction and copying add a
 * reference, destruction and reassignment release one, and Adopt takes one over unchanged.
 */
#pragma once
// One counted reference to a RefCounted object (null allowed).

namespace VeskGear {

template <typename T>
class RefCountedPtr {
public:
    RefCountedPtr() = default;
    RefCountedPtr(T* object) : m_object(object) {
        if (m_object != nullptr) m_object->AddRef();
    }
    RefCountedPtr(const RefCountedPtr& other) : RefCountedPtr(other.m_object) {}
    // Takes over a reference the caller already holds (no count change).
    static RefCountedPtr Adopt(T* object) {
        RefCountedPtr p;
        p.m_object = object;
        return p;
    }
    ~RefCountedPtr() { Reset(); }

    RefCountedPtr& operator=(const RefCountedPtr& other) {
        if (m_object == other.m_object) return *this;
        T* object = other.m_object;
        // The new reference is taken before the old one is released, because that release may
        // destroy the object that owns other.
        if (object != nullptr) object->AddRef();
        Reset();
        m_object = object;
        return *this;
    }

    T* operator->() const { return m_object; }
    T* GetPtr() const { return m_object; }
    bool operator==(const T* object) const { return m_object == object; }
    bool operator!=(const T* object) const { return m_object != object; }
    bool operator<(const RefCountedPtr& other) const { return m_object < other.m_object; }

private:
    void Reset() {
        T* object = m_object;
        // Cleared before Release, so code run by the object's destructor finds this pointer
        // already null.
        m_object = nullptr;
        if (object != nullptr) object->Release();
    }

    T* m_object = nullptr;
};

}  // namespace VeskGear
