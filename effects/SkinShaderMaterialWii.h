#pragma once
// The material of SkinShaderWii; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"

class SkinShaderMaterialWii : public ShaderMaterial {
public:
    SkinShaderMaterialWii();
    void Serialize(Serializer* serializer) override;
};
