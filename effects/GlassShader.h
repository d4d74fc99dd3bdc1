#pragma once
// Glass: the diffuse and a sphere-mapped reflection ("Cubemap") blended by a
// fresnel ramp looked up with the same sphere-map coordinate; alpha 1 -
// "Transparency" plus the blend of the two alphas. The fresnel ramp is the
// level's, shared by every glass material: the shader keeps the pointer it is
// given (null clears it) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class GlassShader : public Shader {
public:
    // Slot 0 on unit 0, slot 6 on unit 1 (each when present), the fresnel
    // ramp on unit 2 always (the empty texture without one).
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static void SetFresnel(Texture* texture) { fresnel = texture; }
    static Texture* GetFresnel() { return fresnel; }

private:
    static inline Texture* fresnel = nullptr;
};
