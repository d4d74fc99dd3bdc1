#pragma once
// The game's gradient texture, built from a description.
#include "ui_middleware/GradientInfo.h"
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Gradient : public Resource {
public:
    virtual Result Build(const GradientInfo& info) = 0;
};

}  // namespace vesk
