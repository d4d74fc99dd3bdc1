#include "effects/WaterShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/render/Camera.h"

VORTANE_AUTO_REGISTER(Shader, WaterShader)
