#pragma once
// The middleware's string behind BasicStringInterface: a copy-on-write
// GearBasicString.
#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/gear/GearBasicString.h"

namespace vesk {

template <typename T>
class DefaultBasicString : public BasicStringInterface<T> {
public:
    explicit DefaultBasicString(DefaultContainerInterface interface = DefaultContainerInterface())
        : m_string(interface) {}
    DefaultBasicString(const DefaultBasicString& other) : m_string(other.m_string) {}
    DefaultBasicString& operator=(const DefaultBasicString& other) {
        m_string = other.m_string;
        return *this;
    }

    // Copies text up to its terminator; no terminator is written.
    DefaultBasicString& operator=(const T* text) override {
        m_string.Assign(text);
        return *this;
    }
    const T* CStr() const override { return m_string.CStr(); }

    VeskGear::GearBasicString<T>& GetString() { return m_string; }
    const VeskGear::GearBasicString<T>& GetString() const { return m_string; }

private:
    VeskGear::GearBasicString<T> m_string;
};

}  // namespace vesk
