#pragma once
// The ambient-cube shader's material: one colour per axis direction, stored
// only (the shader reads none); no textures and no user flags.
#include "base/math/Color.h"
#include "engine/shaders/ShaderMaterial.h"

class AmbientCubeShaderMaterial : public ShaderMaterial {
public:
    AmbientCubeShaderMaterial();
    // "Color X+", "Color X-", "Color Y+", "Color Y-", "Color Z+", "Color Z-".
    void Serialize(Serializer* serializer) override;

    Color colorXPositive = Color::WHITE;
    Color colorXNegative = Color::BLACK;
    Color colorYPositive = Color::RED;
    Color colorYNegative = Color::GREEN;
    Color colorZPositive = Color::BLUE;
    Color colorZNegative = Color::YELLOW;
};
