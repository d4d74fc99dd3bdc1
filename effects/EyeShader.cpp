/*
 * Adds EyeShader to the Shader factory under its class name.
 */
#include "effects/EyeShader.h"

#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(EyeShader)
