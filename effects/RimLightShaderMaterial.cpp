/*
 * Declares three texture slots, then stores the rim and specular values and two drawing options
 * kept as bits of one word.
 */
#include "effects/RimLightShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(RimLightShaderMaterial)

RimLightShaderMaterial::RimLightShaderMaterial() : ShaderMaterial("RimLightShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}});
    // Hands over the member's address, so flags that Serialize changes later are seen through the
    // same pointer.
    SetUserData(&userFlags);
}

void RimLightShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Rim color", &rimColor);
    serializer->Update("Rim falloff", &rimFalloff);
    serializer->Update("Rim intensity", &rimIntensity);
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    // Each option has its own key but shares userFlags with the other, so each call is given its
    // own bit.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
