#include "effects/GlassShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, GlassShader)
