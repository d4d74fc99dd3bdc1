#pragma once
// The material of ReflectionShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"

class ReflectionShaderMaterial : public ShaderMaterial {
public:
    ReflectionShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float fresnelBias = 0.2f;  // "Fresnel bias"
    float fresnelPower = 2.0f;  // "Fresnel power"
};
