#pragma once
// Any material drawn plainly: the diffuse texture and, when the material has one, its light map.
#include "engine/shaders/Shader.h"

class SimplifyShader : public Shader {
public:
    SimplifyShader() = default;
    // Records whether the material has a light map (slot 5) for the next set-up.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Binds slot 0 to unit 0, and slot 5 to unit 1 when the flag is set.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    bool UsesLightMap() const { return hasLightMap; }

private:
    bool hasLightMap = false;  // of the material last given to PreRenderFlags
};
