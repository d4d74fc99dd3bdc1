#pragma once
// The material of RimLightShader; members in stored order, under their stored names.
#include "base/math/Color.h"
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class RimLightShaderMaterial : public ShaderMaterial {
public:
    RimLightShaderMaterial();
    void Serialize(Serializer* serializer) override;

    Color rimColor = Color::WHITE;  // "Rim color"
    float rimFalloff = 4.0f;  // "Rim falloff"
    float rimIntensity = 2.0f;  // "Rim intensity"
    float specularPower = 20.0f;  // "Specular power"
    float specularIntensity = 1.0f;  // "Specular intensity"
    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
