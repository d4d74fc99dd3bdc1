/*
 * Declares the texture slots of a skin surface and serialises its subsurface, specular and rim
 * settings along with two flag bits.
 */
#include "effects/SkinShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(SkinShaderMaterial)

SkinShaderMaterial::SkinShaderMaterial() : ShaderMaterial("SkinShaderMaterial") {
    // Slot 1 holds the subdermal texture here, whereas SimpleShader3Material uses the same number
    // for its decal; slot numbers have meaning per material type.
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Subdermal", 1}});
    SetUserData(&userFlags);
}

void SkinShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("SSS intensity", &sssIntensity);
    serializer->Update("SSS falloff", &sssFalloff);
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Rim bias", &rimBias);
    serializer->Update("Rim falloff", &rimFalloff);
    serializer->Update("Rim intensity", &rimIntensity);
    // Both flags share userFlags, and each call rewrites just its own bit when reading.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
