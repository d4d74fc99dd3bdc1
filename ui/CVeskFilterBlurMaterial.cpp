/*
 * Keeps one counted reference to the picture being blurred, until it is replaced or the material
 * is destroyed.
 */
#include "ui/CVeskFilterBlurMaterial.h"

#include "engine/textures/TextureBase.h"

namespace CVesk {

CVeskFilterBlurMaterial::CVeskFilterBlurMaterial() : ShaderMaterial("VeskFilterBlurMaterial") {}

CVeskFilterBlurMaterial::~CVeskFilterBlurMaterial() { SetTexture(nullptr); }

void CVeskFilterBlurMaterial::SetTexture(TextureBase<TextureImpl>* newTexture) {
    // Setting the same texture again leaves its reference count alone.
    if (newTexture == texture) return;
    if (newTexture != nullptr) newTexture->AddReference();
    if (texture != nullptr) texture->RemoveReference();
    texture = newTexture;
}

}  // namespace CVesk
