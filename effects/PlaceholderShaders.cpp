// Shaders the game precaches at start-up whose classes have not been built
// yet: each is registered under its name and draws with the engine's default
// set-up. The issue that builds a shader removes its line here.
#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/Shader.h"

// File-local classes: a shader built later under the same name registers the
// same marker, so the link fails until its line here is gone.
#define HALC_PLACEHOLDER_SHADER(Name)         \
    namespace {                               \
    class Name : public Shader {};            \
    }                                         \
    VORTANE_AUTO_REGISTER(Shader, Name)

HALC_PLACEHOLDER_SHADER(DynamicLightmapShader)
HALC_PLACEHOLDER_SHADER(EyeEnvPassShader)
HALC_PLACEHOLDER_SHADER(EyeLightPassShader)
HALC_PLACEHOLDER_SHADER(EyeShader)
HALC_PLACEHOLDER_SHADER(HairShader)
HALC_PLACEHOLDER_SHADER(MetalShader)
HALC_PLACEHOLDER_SHADER(OneDecalShader)
HALC_PLACEHOLDER_SHADER(ReflectionShader)
HALC_PLACEHOLDER_SHADER(RimLightShader)
HALC_PLACEHOLDER_SHADER(RimLightShaderWii)
HALC_PLACEHOLDER_SHADER(SimpleShader1)
HALC_PLACEHOLDER_SHADER(SimpleShader2)
HALC_PLACEHOLDER_SHADER(SimpleShader3)
HALC_PLACEHOLDER_SHADER(SimplifyShader)
HALC_PLACEHOLDER_SHADER(SkinShader)
HALC_PLACEHOLDER_SHADER(SkinShaderWii)
HALC_PLACEHOLDER_SHADER(TerrainMixShader)
HALC_PLACEHOLDER_SHADER(TwoDecalsShader)
HALC_PLACEHOLDER_SHADER(WaterfallShader)
