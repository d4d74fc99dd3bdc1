#include "effects/WaterGroundShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, WaterGroundShader)
