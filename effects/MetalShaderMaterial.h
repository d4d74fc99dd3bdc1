#pragma once
// The material of MetalShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class MetalShaderMaterial : public ShaderMaterial {
public:
    MetalShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularGain = 0.5f;  // "Specular gain"
    float specularIntensity = 1.0f;  // "Specular intensity"
    float reflectionIntensity = 0.25f;  // "Reflection intensity"
    float diffuseIntensity = 1.0f;  // "Diffuse intensity"
    float ambientIntensity = 1.0f;  // "Ambient intensity"
    float metalness = 1.0f;  // "Metalnesss"
    float reflectionFalloff = 0.5f;  // "Reflection Falloff"
    bool renderShadows = false;  // "Render shadows?"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
