#pragma once
// The material of TerrainMixShader; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class TerrainMixShaderMaterial : public ShaderMaterial {
public:
    TerrainMixShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
