#include "ui/CVeskGradient.h"

namespace CVesk {

vesk::Result CVeskGradient::Build(const vesk::GradientInfo&) { return vesk::Result::kOk; }

}  // namespace CVesk
