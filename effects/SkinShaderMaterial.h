#pragma once
// The material of SkinShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class SkinShaderMaterial : public ShaderMaterial {
public:
    SkinShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float sssIntensity = 0.8f;  // "SSS intensity"
    float sssFalloff = 1.5f;  // "SSS falloff"
    float specularPower = 4.0f;  // "Specular power"
    float specularIntensity = 0.8f;  // "Specular intensity"
    float rimBias = 0.01f;  // "Rim bias"
    float rimFalloff = 4.3f;  // "Rim falloff"
    float rimIntensity = 1.0f;  // "Rim intensity"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
