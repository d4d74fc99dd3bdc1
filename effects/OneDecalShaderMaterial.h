#pragma once
// The material of OneDecalShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class OneDecalShaderMaterial : public ShaderMaterial {
public:
    OneDecalShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    bool renderShadows = false;  // "Render shadows?"
    s32 decalBlendMode = 1;  // "Decal blend mode"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
