/*
 * Declares the texture slots of a glass material and passes its settings through a serializer.
 * GlassShader uses the transparency and slots 0 and 6; the other numbers and slots are carried
 * without affecting its set-up.
 */
#include "effects/GlassShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(GlassShaderMaterial)

GlassShaderMaterial::GlassShaderMaterial() : ShaderMaterial("GlassShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Cubemap", 6}});
    // Hands over the address of the member, so later changes to the flags are seen through it; it
    // is valid only while this material lives.
    SetUserData(&userFlags);
}

void GlassShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Transparency", &transparency);
    serializer->Update("Fresnel Bias", &fresnelBias);
    serializer->Update("Fresnel Gain", &fresnelGain);
    // The two switches have no members of their own and are kept as bits of userFlags.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
