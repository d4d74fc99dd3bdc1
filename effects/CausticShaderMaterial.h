#pragma once
// The material of CausticShader; members in stored order, under their stored names.
#include "base/math/Color.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "engine/shaders/ShaderMaterial.h"

class CausticShaderMaterial : public ShaderMaterial {
public:
    CausticShaderMaterial();
    void Serialize(Serializer* serializer) override;

    Vector3 projectorPosition = Vector3(0.0f, 0.0f, 0.0f);  // "Projector position"
    float projectorFieldOfView = 30.0f;  // "Projector field of view"
    float globalCausticScale = 1.0f;  // "Global caustic scale"
    float causticSpeed = 0.5f;  // "Caustic speed"
    Vector2 waveSpeeds = Vector2(0.075f, 0.14f);  // "Wave speeds"
    float uvScale = 1.0f;  // "Uv scale"
    float refractionScale = 0.155f;  // "Refraction scale"
    Color waterColor = Color(0.0f, 0.15f, 0.515f, 1.0f);  // "Water color"
    float waterColorBlendFactor = 0.1f;  // "Water color blend factor"
};
