#pragma once
// The ground under water: a normal map shared by every such material.
// The textures are the level's: the shader keeps the pointers it is given
// (null clears them) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class WaterGroundShader : public Shader {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    using Texture = TextureBase<TextureImpl>;

    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }

private:
    static inline Texture* normal = nullptr;
};
