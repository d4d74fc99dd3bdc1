#pragma once
// The caustics on the ground under water: animated frames and a normal map shared by every such material.
// The textures are the level's: the shader keeps the pointers it is given
// (null clears them) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class CausticShader : public Shader {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static constexpr unsigned kCausticFrames = 32;
    // Index below kCausticFrames; others are ignored.
    static void SetCausticTexture(unsigned index, Texture* texture) {
        if (index < kCausticFrames) causticTextures[index] = texture;
    }
    static Texture* GetCausticTexture(unsigned index) { return index < kCausticFrames ? causticTextures[index] : nullptr; }
    static void ClearCausticTextures() {
        for (Texture*& t : causticTextures) t = nullptr;
    }
    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }

private:
    static inline Texture* causticTextures[kCausticFrames] = {};
    static inline Texture* normal = nullptr;
};
