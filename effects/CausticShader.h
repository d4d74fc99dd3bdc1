#pragma once
// The ground under water with caustics: as the water ground's refraction and
// tint (its own scroll and normal map), lit by the light map, then one frame
// of a 32-frame caustic animation projected from above, weighted by the
// vertex alpha: vertex alpha 0 leaves the lit diffuse, 1 multiplies it by
// (caustic + 1/2). The drawn alpha is 0.
//
// The frames and the normal map are the level's, shared by every caustic
// material: the shader keeps the pointers it is given (null clears them; the
// empty texture is bound then) and takes no reference.
#include "effects/GroundWaveMotion.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class CausticShader : public Shader {
public:
    // Slot 0 on unit 0, slot 5 on unit 1 (each when present), the frame of
    // the current time on unit 2, the normal map on unit 3.
    void PreRender(const ShaderMaterial* material) const override;
    // Unbinds them (the frame PreRender bound); stage 0 direct again.
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static constexpr unsigned kCausticFrames = 32;
    // An index of kCausticFrames or more is refused (asserted in debug builds).
    static void SetCausticTexture(unsigned index, Texture* texture);
    static Texture* GetCausticTexture(unsigned index) { return index < kCausticFrames ? causticTextures[index] : nullptr; }
    static void ClearCausticTextures() {
        for (Texture*& t : causticTextures) t = nullptr;
    }
    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }
    static const GroundWaveMotion& GetMotion() { return motion; }
    // The frame shown at accumulated time t: speed x t x 32 floored, modulo 32
    // (in double, so that negative speeds and long runs stay defined).
    static unsigned FrameAt(float speed, float t);

private:
    static inline Texture* causticTextures[kCausticFrames] = {};
    static inline Texture* normal = nullptr;
    static inline GroundWaveMotion motion;
    // The frame bound by the last PreRender, unbound by PostRender.
    static inline Texture* boundFrame = nullptr;
};
