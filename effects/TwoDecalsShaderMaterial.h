#pragma once
// The material of TwoDecalsShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class TwoDecalsShaderMaterial : public ShaderMaterial {
public:
    TwoDecalsShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    bool renderShadows = false;  // "Render shadows?"
    s32 decal1BlendMode = 1;  // "Decal1 blend mode"
    s32 decal2BlendMode = 1;  // "Decal2 blend mode"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
