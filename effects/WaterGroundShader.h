#pragma once
// The ground under water: the diffuse shifted by a scrolling normal map
// through an indirect stage, tinted toward "Water color" by "Water color
// blend factor", then lit by the light map (x 2). The normal map is the
// level's, shared by every such material: the shader keeps the pointer it is
// given (null clears it; the empty texture is bound then) and takes no
// reference.
#include "effects/GroundWaveMotion.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class WaterGroundShader : public Shader {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Slot 0 on unit 0, slot 5 on unit 1 (each when present), the normal map
    // on unit 2; advances the scroll by the frame's time step.
    void PreRender(const ShaderMaterial* material) const override;
    // Unbinds them; stage 0 direct again.
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }
    static const GroundWaveMotion& GetMotion() { return motion; }

private:
    static inline Texture* normal = nullptr;
    static inline GroundWaveMotion motion;
};
