/*
 * Declares the texture slots and serialised settings of a SimpleShader1 surface; two of the
 * settings are bits of userFlags but are stored as separate bools.
 */
#include "effects/SimpleShader1Material.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(SimpleShader1Material)

SimpleShader1Material::SimpleShader1Material() : ShaderMaterial("SimpleShader1Material") {
    // The number is the slot a shader binds by: kSimpleShader1Binds takes slot 0, so the diffuse
    // texture must stay there.
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}});
    SetUserData(&userFlags);
}

void SimpleShader1Material::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Render shadows?", &renderShadows);
    serializer->Update("Use ambient cube?", &useAmbientCube);
    // Both calls work on userFlags, each changing its own bit, so reading one leaves the other's
    // result in place.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
