#pragma once
// Registration of a game shader: its class name in the Shader factory (create
// and clone), its marker autoRegisterShader<Class> cleared, then the engine
// shaders' markers copied into their force_ references.
#include "base/core/VortaneAutoRegister.h"
#include "effects/EngineShaderMarkers.h"

#define HALC_FAMILY_SHADER(Class)          \
    VORTANE_AUTO_REGISTER(Shader, Class)   \
    HALC_KEEP_ENGINE_SHADERS(Class)
