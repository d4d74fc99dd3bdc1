/*
 * Declares one texture slot and stores two fresnel values.
 */
#include "effects/ReflectionShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(ReflectionShaderMaterial)

ReflectionShaderMaterial::ReflectionShaderMaterial() : ShaderMaterial("ReflectionShaderMaterial") {
    // The texture is declared here by name and slot; Serialize handles only the two floats and has
    // no key for it.
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}});
}

void ReflectionShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Fresnel bias", &fresnelBias);
    serializer->Update("Fresnel power", &fresnelPower);
}
