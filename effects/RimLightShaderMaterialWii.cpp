/*
 * Declares two texture slots and stores nothing but two drawing options, both held as bits in
 * userFlags.
 */
#include "effects/RimLightShaderMaterialWii.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(RimLightShaderMaterialWii)

RimLightShaderMaterialWii::RimLightShaderMaterialWii() : ShaderMaterial("RimLightShaderMaterialWii") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}});
    // Registered by address before anything is read, so bits set later by Serialize show through
    // this pointer without registering again.
    SetUserData(&userFlags);
}

void RimLightShaderMaterialWii::Serialize(Serializer* serializer) {
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
