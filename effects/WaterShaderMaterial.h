#pragma once
// The material of WaterShader and OceanShader; members in stored order, under
// their stored names. The water plane height is one value for all water
// materials: reading any of them sets it.
#include "base/math/Color.h"
#include "base/math/Vector2.h"
#include "base/math/Vector4.h"
#include "engine/shaders/ShaderMaterial.h"

class WaterShaderMaterial : public ShaderMaterial {
public:
    WaterShaderMaterial();
    void Serialize(Serializer* serializer) override;

    static inline float waterPlaneY = 0.0f;  // "water plane y", stored first

    Vector4 waveSpeeds = Vector4(0.075f, 0.14f, 0.21f, 0.31f);  // "Wave speeds"
    Vector4 uvScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);          // "Uv scale"
    Vector2 reflectionScale = Vector2(0.18f, 0.2f);             // "Reflection scale"
    Vector2 refractionScale = Vector2(0.155f, 0.21f);           // "Refraction scale"
    float fresnelBias = 0.2f;                                   // "Fresnel bias"
    float fresnelPower = 5.0f;                                  // "Fresnel power"
    float specularBumpiness = 3.0f;                             // "Specular bumpiness"
    float specularPower = 70.0f;                                // "Specular power"
    Color deepWaterColor = Color(0.0f, 0.15f, 0.115f, 1.0f);    // "Deep water color"
    Color waterColor = Color(0.0f, 0.15f, 0.515f, 1.0f);        // "Water color"
    Color specularColor = Color(1.0f, 1.0f, 1.0f, 1.0f);        // "Specular color"
    float waterColorBlendFactor = 0.1f;                         // "Water color blend factor"
    float baseAmount = 0.7f;                                    // "Base amount"
    float specularAmount = 0.3f;                                // "Specular amount"
};
