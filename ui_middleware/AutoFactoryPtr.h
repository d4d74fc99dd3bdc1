#pragma once
// Owner of a game object made by a factory: hands it back with the factory's
// Delete exactly once. Moves leave the source empty.
#include <utility>

#include "ui_middleware/Factory.h"

namespace vesk {

template <typename T>
class AutoFactoryPtr {
public:
    AutoFactoryPtr() = default;
    AutoFactoryPtr(const Factory* factory, T* object) : m_factory(factory), m_object(object) {}
    AutoFactoryPtr(AutoFactoryPtr&& other) noexcept
        : m_factory(std::exchange(other.m_factory, nullptr)), m_object(std::exchange(other.m_object, nullptr)) {}
    AutoFactoryPtr& operator=(AutoFactoryPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            m_factory = std::exchange(other.m_factory, nullptr);
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~AutoFactoryPtr() { Reset(); }
    AutoFactoryPtr(const AutoFactoryPtr&) = delete;
    AutoFactoryPtr& operator=(const AutoFactoryPtr&) = delete;

    // Hands the object back now.
    void Reset() {
        if (m_factory != nullptr && m_object != nullptr) m_factory->Delete(m_object);
        m_factory = nullptr;
        m_object = nullptr;
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    const Factory* m_factory = nullptr;
    T* m_object = nullptr;
};

}  // namespace vesk
