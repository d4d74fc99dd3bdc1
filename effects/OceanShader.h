#pragma once
// The sea toward the horizon: as the water's, but with a view of its own
// looking level along the camera's heading, the fresnel picture repeating
// across, half the scroll speed and a rotation that follows the heading one
// for one. It reads nothing from its material and leaves constant colour 0 as
// an earlier batch set it. The maps and camera are shared by every ocean
// material; a missing map binds the engine's empty texture.
#include "effects/ReflectiveSurfaceMaps.h"
#include "effects/WaterSurfaceMotion.h"
#include "engine/shaders/Shader.h"

class OceanShader : public Shader, public ReflectiveSurfaceMaps<OceanShader> {
public:
    // Fresnel on unit 0 (its S addressing set to repeat for good), reflection
    // on unit 1, normal map on unit 2.
    void PreRender(const ShaderMaterial* material) const override;
    // As the water's.
    void PostRender(const ShaderMaterial* material) const override;

    static void UpdateWater(float dt) { motion.UpdateWater(dt); }
    static const WaterSurfaceMotion& GetMotion() { return motion; }

private:
    static inline WaterSurfaceMotion motion;
};
