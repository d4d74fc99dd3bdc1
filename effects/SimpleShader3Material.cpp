#include "effects/SimpleShader3Material.h"

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(SimpleShader3Material)

namespace {
// Editor choices of a decal blend mode; what is stored stays the number.
void HintDecalBlendModesSimpleShader3Material(Serializer* serializer) {
    SerializerHintCombobox choices(SerializerHint::SCOPE_DEFAULT);
    choices.Add(String("Normal"), 0);
    choices.Add(String("Multiply x2"), 1);
    choices.Add(String("Multiply"), 2);
    serializer->SetHint(choices);
}
}  // namespace

SimpleShader3Material::SimpleShader3Material() : ShaderMaterial("SimpleShader3Material") {
    MaterialTextureParameters::Declare(
        this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Decal", 1}});
    SetUserData(&userFlags);
}

void SimpleShader3Material::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Render shadows?", &renderShadows);
    HintDecalBlendModesSimpleShader3Material(serializer);
    serializer->Update("Decal blend mode", &decalBlendMode);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
