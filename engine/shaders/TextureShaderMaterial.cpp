/*
 * The first instance describes the class's one parameter; every instance marks slot 0 as needed.
 */
#include "engine/shaders/TextureShaderMaterial.h"

#include "engine/shaders/MaterialDescription.h"

TextureShaderMaterial::TextureShaderMaterial() : ShaderMaterial("TextureShaderMaterial") {
    if (IsFirstOfClass()) GetDescription()->AddEntry("DiffuseTexture", "TextureBase<TextureImpl> *");
    MarkNeeded(0);
}
