#pragma once
// The water surfaces' shader: reflection, normal and fresnel maps shared by every water material.
#include "effects/ReflectiveSurfaceMaps.h"
#include "engine/shaders/Shader.h"

class WaterShader : public Shader, public ReflectiveSurfaceMaps<WaterShader> {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
