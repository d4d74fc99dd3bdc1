#pragma once
// The material of GlassShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class GlassShaderMaterial : public ShaderMaterial {
public:
    GlassShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    float transparency = 1.0f;  // "Transparency"
    float fresnelBias = 0.3f;  // "Fresnel Bias"
    float fresnelGain = 0.5f;  // "Fresnel Gain"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
