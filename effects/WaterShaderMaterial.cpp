/*
 * Ties the water parameters to the names they are stored under. Serialize hands the serializer the
 * address of each member, so a value that is read lands directly in the field, and a name absent
 * from the list is not touched here. The constructor declares one texture parameter, "Normal" on
 * slot 4.
 */
#include "effects/WaterShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(WaterShaderMaterial)

// The shaders read the class-wide normal map, not this slot.
WaterShaderMaterial::WaterShaderMaterial() : ShaderMaterial("WaterShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Normal", 4}});
}

void WaterShaderMaterial::Serialize(Serializer* serializer) {
    // This member is static, so each water material read overwrites the height for all of them,
    // and the last one read wins.
    serializer->Update("water plane y", &waterPlaneY);
    serializer->Update("Wave speeds", &waveSpeeds);
    serializer->Update("Uv scale", &uvScale);
    serializer->Update("Reflection scale", &reflectionScale);
    serializer->Update("Refraction scale", &refractionScale);
    serializer->Update("Fresnel bias", &fresnelBias);
    serializer->Update("Fresnel power", &fresnelPower);
    serializer->Update("Specular bumpiness", &specularBumpiness);
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Deep water color", &deepWaterColor);
    serializer->Update("Water color", &waterColor);
    serializer->Update("Specular color", &specularColor);
    serializer->Update("Water color blend factor", &waterColorBlendFactor);
    serializer->Update("Base amount", &baseAmount);
    serializer->Update("Specular amount", &specularAmount);
}
