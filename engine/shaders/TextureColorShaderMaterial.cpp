/*
 * Adds the class's one parameter to the shared description with the first instance; every instance
 * marks slot 0 as needed.
 */
#include "engine/shaders/TextureColorShaderMaterial.h"

#include "engine/shaders/MaterialDescription.h"

TextureColorShaderMaterial::TextureColorShaderMaterial() : ShaderMaterial("TextureColorShaderMaterial") {
    if (IsFirstOfClass()) GetDescription()->AddEntry("DiffuseTexture", "TextureBase<TextureImpl> *");
    MarkNeeded(0);
}
