#pragma once
// The material of WaterfallShader; members in stored order, under their stored names.
#include "base/math/Vector2.h"
#include "engine/shaders/ShaderMaterial.h"

class WaterfallShaderMaterial : public ShaderMaterial {
public:
    WaterfallShaderMaterial();
    void Serialize(Serializer* serializer) override;

    Vector2 uvTranslation0 = Vector2(0.0f, -0.25f);  // "UV translation 0"
    Vector2 uvTranslation1 = Vector2(0.0f, -0.55f);  // "UV translation 1"
    Vector2 uvTranslation2 = Vector2(0.0f, -0.5f);  // "UV translation 2"
};
