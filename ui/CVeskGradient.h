#pragma once
// A gradient texture built from a movie's description. It lacks the drawing
// of the gradient: Build answers 0 and makes no texture.
#include "ui_middleware/Gradient.h"

namespace CVesk {

class CVeskGradient : public vesk::Gradient {
public:
    vesk::Result Build(const vesk::GradientInfo& info) override;
};

}  // namespace CVesk
