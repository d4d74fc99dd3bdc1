#pragma once
// What the two blur passes draw with: the picture both sample, the output
// alpha of the vertical pass (the fade level) and the tint, whose alpha is
// how far the picture moves toward its colour. The texture holds a reference.
#include "base/math/Color.h"
#include "engine/shaders/ShaderMaterial.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskFilterBlurMaterial : public ShaderMaterial {
public:
    CVeskFilterBlurMaterial();
    ~CVeskFilterBlurMaterial() override;

    // Adds a reference to the new texture (null: none), drops the old one.
    void SetTexture(TextureBase<TextureImpl>* texture);
    TextureBase<TextureImpl>* GetTexture() const { return texture; }
    using ShaderMaterial::GetTexture;
    using ShaderMaterial::SetTexture;

    float alpha = 0.0f;
    Color tint{0.0f, 0.0f, 0.0f, 0.0f};

private:
    TextureBase<TextureImpl>* texture = nullptr;
};

// The set-up both blur passes share: the material's picture on texture map 0
// through coordinate 0, one direct stage without a colour channel; and its undoing.
void BlurPassSetUp(const ShaderMaterial* material);
void BlurPassUnbind(const ShaderMaterial* material);

}  // namespace CVesk
