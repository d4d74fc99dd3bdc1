#include "effects/CausticShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, CausticShader)
