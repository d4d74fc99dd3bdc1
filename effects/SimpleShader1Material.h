#pragma once
// The material of SimpleShader1; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class SimpleShader1Material : public ShaderMaterial {
public:
    SimpleShader1Material();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    bool renderShadows = false;  // "Render shadows?"
    bool useAmbientCube = false;  // "Use ambient cube?"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
