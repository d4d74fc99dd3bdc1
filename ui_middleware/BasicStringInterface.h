#pragma once
// The abstract string through which the middleware hands text to the game
// and back.

namespace vesk {

template <typename T>
class BasicStringInterface {
public:
    virtual ~BasicStringInterface() = default;
    virtual BasicStringInterface& operator=(const T* text) = 0;
    virtual const T* CStr() const = 0;
};

}  // namespace vesk
