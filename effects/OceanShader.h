#pragma once
// The ocean surfaces' shader: reflection, normal and fresnel maps shared by every ocean material.
#include "effects/ReflectiveSurfaceMaps.h"
#include "engine/shaders/Shader.h"

class OceanShader : public Shader, public ReflectiveSurfaceMaps<OceanShader> {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
