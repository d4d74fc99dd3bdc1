/*
 * Adds the texture's entry to the class description on the first instance only, and marks slot 0
 * as needed on every instance.
 */
#include "effects/DirectionalLightShaderMaterial.h"

#include "engine/shaders/MaterialDescription.h"

DirectionalLightShaderMaterial::DirectionalLightShaderMaterial() : ShaderMaterial("LightShaderMaterial") {
    if (IsFirstOfClass()) GetDescription()->AddEntry("Texture", "TextureBase<TextureImpl> *");
    MarkNeeded(0);
}
