/*
 * Manages the reference the material holds on its texture, which the destructor gives up by
 * setting null.
 */
#include "ui/CVeskShaderMaterial.h"

#include "engine/textures/TextureBase.h"

namespace CVesk {

CVeskShaderMaterial::CVeskShaderMaterial() : ShaderMaterial("UIShaderMaterial") {}

CVeskShaderMaterial::~CVeskShaderMaterial() { SetTexture(nullptr); }

void CVeskShaderMaterial::SetTexture(TextureBase<TextureImpl>* newTexture) {
    if (newTexture == texture) return;
    // The new reference is taken before the old one goes, in case the old texture was what kept
    // the new one alive.
    if (newTexture != nullptr) newTexture->AddReference();
    if (texture != nullptr) texture->RemoveReference();
    texture = newTexture;
}

}  // namespace CVesk
