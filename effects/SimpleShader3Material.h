#pragma once
// The material of SimpleShader3; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class SimpleShader3Material : public ShaderMaterial {
public:
    SimpleShader3Material();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    bool renderShadows = false;  // "Render shadows?"
    s32 decalBlendMode = 1;  // "Decal blend mode"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
