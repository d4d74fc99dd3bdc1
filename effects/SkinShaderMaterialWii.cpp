/*
 * Declares a skin material that consists of two texture slots and adds no settings to the
 * serialised data.
 */
#include "effects/SkinShaderMaterialWii.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(SkinShaderMaterialWii)

SkinShaderMaterialWii::SkinShaderMaterialWii() : ShaderMaterial("SkinShaderMaterialWii") {
    MaterialTextureParameters::Declare(this, {{"Diffuse", 0}, {"Specular", 3}});
}

// Nothing of its own is stored.
void SkinShaderMaterialWii::Serialize(Serializer*) {}
