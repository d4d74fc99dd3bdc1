#pragma once
// The single null object standing in for each interface the game implements,
// so that no caller tests for null. Only the factory's exists so far; the
// bridge, localizer, renderer and sound mixer come with their interfaces.
#include "ui_middleware/NullFactory.h"

namespace vesk {

class NullObject {
public:
    template <typename T>
    static decltype(auto) GetInstance() {
        return Instance<T>::Get();
    }

private:
    template <typename T>
    struct Instance;
};

template <>
struct NullObject::Instance<Factory> {
    static const Factory& Get() { return NullFactory::ms_instance; }
};

}  // namespace vesk
