#include "effects/OceanShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/render/Camera.h"

VORTANE_AUTO_REGISTER(Shader, OceanShader)
