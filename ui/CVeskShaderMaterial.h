#pragma once
// What CVeskShader draws a movie's primitives with, all of it written by the
// UI renderer before each draw. The texture holds a reference; the
// destination copy belongs to the back-buffer duplicator.
#include "base/math/Matrix4.h"
#include "base/math/Vector4.h"
#include "engine/shaders/ShaderMaterial.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskShaderMaterial : public ShaderMaterial {
public:
    CVeskShaderMaterial();
    ~CVeskShaderMaterial() override;

    // Adds a reference to the new texture (null: none), drops the old one.
    void SetTexture(TextureBase<TextureImpl>* texture);
    TextureBase<TextureImpl>* GetTexture() const { return texture; }
    using ShaderMaterial::GetTexture;
    using ShaderMaterial::SetTexture;

    Vector4 offsets{0.0f, 0.0f, 0.0f, 0.0f};      // colour-transform offsets, 0-1 scale
    Vector4 multipliers{1.0f, 1.0f, 1.0f, 1.0f};  // colour-transform multipliers
    Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};        // the movie's current colour
    bool textured = false;
    u32 blendCode = 8;          // 0-7: the copy-based modes
    Matrix4 textureMatrix;      // positions to texture coordinates
    bool coordinatesFromPosition = false;
    TextureBase<TextureImpl>* destinationTexture = nullptr;
    bool cameraPicture = false;

private:
    TextureBase<TextureImpl>* texture = nullptr;
};

}  // namespace CVesk
