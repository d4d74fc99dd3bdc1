#pragma once
// Pools and lakes: the reflection picture projected through the camera,
// shifted by a scrolling normal map through an indirect stage, with the alpha
// of a fresnel picture weighted by the camera's pitch: (1 - Z) x fresnel
// alpha + Z x fresnel red, Z = 1 looking level, 0 straight down. The maps and
// camera are the level's and the workout's, shared by every water material.
//
// Without a camera the rotation stays put and Z is 1; a missing map binds the
// engine's empty texture.
#include "effects/ReflectiveSurfaceMaps.h"
#include "effects/WaterSurfaceMotion.h"
#include "engine/shaders/Shader.h"

class WaterShader : public Shader, public ReflectiveSurfaceMaps<WaterShader> {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Fresnel on unit 0, reflection on unit 1, normal map on unit 2; advances
    // the scroll by the frame's time step (once per batch drawn).
    void PreRender(const ShaderMaterial* material) const override;
    // Unbinds the maps; stage 2 direct, swap table 1 and stage 0's swap back.
    void PostRender(const ShaderMaterial* material) const override;

    static void UpdateWater(float dt) { motion.UpdateWater(dt); }
    static const WaterSurfaceMotion& GetMotion() { return motion; }

private:
    static inline WaterSurfaceMotion motion;
};
