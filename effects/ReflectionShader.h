#pragma once
// Reflective surfaces: binds the diffuse (slot 0, unit 0) and programs nothing
// else; the stages are those the previous shader left. The environment cube
// is kept for the level (no stage reads it); no reference is taken.
#include "engine/shaders/Shader.h"

class TextureCube;

class ReflectionShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    static void SetEnvironmentCube(TextureCube* cube) { environment = cube; }
    static TextureCube* GetEnvironmentCube() { return environment; }

private:
    static inline TextureCube* environment = nullptr;
};
