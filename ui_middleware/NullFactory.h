#pragma once
// The factory that makes nothing: every Make answers null, every Delete does
// nothing. One instance, ready before any dynamic initialisation runs.
#include "ui_middleware/Factory.h"

namespace vesk {

class NullFactory : public Factory {
public:
    constexpr NullFactory() = default;
    static const NullFactory ms_instance;
};

}  // namespace vesk
