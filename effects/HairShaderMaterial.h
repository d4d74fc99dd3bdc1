#pragma once
// The material of HairShader. The three specular lobes (R, TT, TRT) are held
// per property, but stored grouped per lobe: each lobe's power, intensity,
// deviation and tone, then the remaining members in order.
#include "effects/MaterialUserFlags.h"
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class HairShaderMaterial : public ShaderMaterial {
public:
    enum Lobe { R = 0, TT = 1, TRT = 2, kLobes = 3 };

    HairShaderMaterial();
    void Serialize(Serializer* serializer) override;

    float specularPower[kLobes] = {8.0f, 4.0f, 2.0f};         // "<lobe> Specular power"
    float specularIntensity[kLobes] = {1.5f, 0.5f, 1.5f};     // "<lobe> Specular intensity"
    float specularDeviation[kLobes] = {0.1f, -0.05f, -0.2f};  // "<lobe> Specular deviation"
    float specularTone[kLobes] = {0.5f, 1.0f, 1.5f};          // "<lobe> Specular tone"
    float ambientFalloff = 0.5f;                              // "Ambient Falloff"
    bool renderShadows = false;                               // "Render shadows?"
    bool useAmbientCube = true;                               // "Use ambient cube?"
    u32 userFlags = MaterialUserFlags::ALPHA_TEST | MaterialUserFlags::DOUBLE_SIDED;
};
