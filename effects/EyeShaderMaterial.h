#pragma once
// The material of EyeShader, EyeEnvPassShader and EyeLightPassShader; members
// in stored order, under their stored names.
#include "base/math/Color.h"
#include "engine/shaders/ShaderMaterial.h"

class EyeShaderMaterial : public ShaderMaterial {
public:
    EyeShaderMaterial();
    void Serialize(Serializer* serializer) override;

    Color veinColor = Color(255, 46, 48, 255);  // "VeinColor"
    Color innerIrisColor = Color(100, 50, 0, 255);  // "InnerIrisColor"
    Color outerIrisColor = Color(55, 28, 0, 255);  // "OuterIrisColor"
    Color ambientColor = Color(100, 100, 100, 255);  // "AmbientColor"
    float diffuseBias = -0.2f;  // "DiffuseBias"
    float reflBrightness = 0.4f;  // "ReflBrightness"
    float reflContrast = 5.0f;  // "ReflContrast"
    float glossCornea = 50.0f;  // "GlossCornea"
    float glossIris = 20.0f;  // "GlossIris"
    float irisType = 0.0f;  // "IrisType"
};
