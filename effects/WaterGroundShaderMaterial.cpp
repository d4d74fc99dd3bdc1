/*
 * Declares the ground material's two texture slots and serializes its wave, refraction and tint
 * settings. Slots 0 and 5 are the ones WaterGroundShader binds; the normal map has no slot here
 * because the shader holds it for all materials.
 */
#include "effects/WaterGroundShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(WaterGroundShaderMaterial)

WaterGroundShaderMaterial::WaterGroundShaderMaterial() : ShaderMaterial("WaterGroundShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Light", 5}});
}

void WaterGroundShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Wave speeds", &waveSpeeds);
    serializer->Update("Uv scale", &uvScale);
    serializer->Update("Refraction scale", &refractionScale);
    serializer->Update("Water color", &waterColor);
    serializer->Update("Water color blend factor", &waterColorBlendFactor);
}
