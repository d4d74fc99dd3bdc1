/*
 * Declares the texture slots and serialised settings of a light-mapped surface drawn by
 * SimpleShader2.
 */
#include "effects/SimpleShader2Material.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(SimpleShader2Material)

SimpleShader2Material::SimpleShader2Material() : ShaderMaterial("SimpleShader2Material") {
    // Slots 0 and 5 must match kSimpleShader2Binds, which refers to textures by number, not by
    // name.
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}});
    // userFlags already holds its initial 0 here, since member initialisers run before the
    // constructor body.
    SetUserData(&userFlags);
}

void SimpleShader2Material::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Render shadows?", &renderShadows);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
