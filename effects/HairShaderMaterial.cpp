/*
 * Declares the texture slots of a hair material and passes its lobe values, lighting switches and
 * flags through a serializer. HairShader binds slot 0 alone, so the lobe values do not alter its
 * set-up.
 */
#include "effects/HairShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(HairShaderMaterial)

HairShaderMaterial::HairShaderMaterial() : ShaderMaterial("HairShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}});
    SetUserData(&userFlags);
}

void HairShaderMaterial::Serialize(Serializer* serializer) {
    // Rows follow the Lobe enumerators and columns the order power, intensity, deviation, tone.
    // Both orders must hold, as the loop pairs names and arrays by index alone.
    static const char* const kNames[kLobes][4] = {
        {"R Specular power", "R Specular intensity", "R Specular deviation", "R Specular tone"},
        {"TT Specular power", "TT Specular intensity", "TT Specular deviation", "TT Specular tone"},
        {"TRT Specular power", "TRT Specular intensity", "TRT Specular deviation", "TRT Specular tone"},
    };
    // Goes lobe by lobe although the arrays are per property: lobe 1 passes "TT Specular power"
    // with specularPower[1], then its other three values, before any TRT value.
    for (int lobe = 0; lobe < kLobes; ++lobe) {
        serializer->Update(kNames[lobe][0], &specularPower[lobe]);
        serializer->Update(kNames[lobe][1], &specularIntensity[lobe]);
        serializer->Update(kNames[lobe][2], &specularDeviation[lobe]);
        serializer->Update(kNames[lobe][3], &specularTone[lobe]);
    }
    serializer->Update("Ambient Falloff", &ambientFalloff);
    serializer->Update("Render shadows?", &renderShadows);
    serializer->Update("Use ambient cube?", &useAmbientCube);
    // Both bits are already set in a new material, unlike in GlassShaderMaterial, where the flags
    // start at 0.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
