#include "effects/DirectionalLightShaderMaterial.h"

#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(DirectionalLightShaderMaterial)

DirectionalLightShaderMaterial::DirectionalLightShaderMaterial() : ShaderMaterial("LightShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Texture", 0}});
}
