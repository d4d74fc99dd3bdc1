#pragma once
// The glass surfaces' shader: a fresnel ramp shared by every glass material.
// The textures are the level's: the shader keeps the pointers it is given
// (null clears them) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class GlassShader : public Shader {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static void SetFresnel(Texture* texture) { fresnel = texture; }
    static Texture* GetFresnel() { return fresnel; }

private:
    static inline Texture* fresnel = nullptr;
};
