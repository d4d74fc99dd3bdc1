/*
 * Declares the texture slots of a surface with both light map and decal, and serialises its
 * settings, including a decal blend mode.
 */
#include "effects/SimpleShader3Material.h"

#include "base/serialization/Serializer.h"
#include "effects/DecalBlendModeHint.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(SimpleShader3Material)

SimpleShader3Material::SimpleShader3Material() : ShaderMaterial("SimpleShader3Material") {
    // Slots need not be listed in order, but the numbers must match kSimpleShader3Binds: slot 5
    // goes to unit 1 and slot 1 to unit 2.
    MaterialTextureParameters::Declare(
        this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Decal", 1}});
    SetUserData(&userFlags);
}

void SimpleShader3Material::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Render shadows?", &renderShadows);
    HintDecalBlendModes(serializer);
    serializer->Update("Decal blend mode", &decalBlendMode);
    // On reading, true here and false below sets the alpha test bit and clears the double-sided
    // bit; the other bits of userFlags survive.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
