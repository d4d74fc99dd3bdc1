#pragma once
// Binding a texture a shader class shares across materials (the level's water
// maps, the glass fresnel ramp, the caustic frames) for one batch. These are
// bound without the level having to set them first: a missing one binds the
// engine's empty texture, so the stage reads a defined texel and the unit
// never keeps the previous batch's texture.
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"

class SharedTextureBinding {
public:
    static void Bind(unsigned unit, const TextureBase<TextureImpl>* texture) {
        const TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
        if (impl != nullptr)
            TextureUnit::Bind(unit, impl->GetTexObj(), impl);
        else
            TextureUnit::Bind(unit, TextureUnit::GetEmptyTexture(), nullptr);
    }
    static void Unbind(unsigned unit, const TextureBase<TextureImpl>* texture) {
        const TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
        if (impl != nullptr)
            impl->Unbind(unit);
        else
            TextureUnit::Unbind(unit, TextureUnit::GetEmptyTexture());
    }
};
