#pragma once
// Binding a material's texture slot to a texture unit for one batch, and
// undoing it. An empty slot (or no material) binds nothing and unbinds
// nothing, so PostRender skips exactly what PreRender skipped.
#include "engine/shaders/ShaderMaterial.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"

class MaterialSlotBinding {
public:
    static TextureImpl* Find(const ShaderMaterial* material, ShaderMaterial::TextureType slot) {
        TextureBase<TextureImpl>* texture = material != nullptr ? material->GetTexture(slot) : nullptr;
        return texture != nullptr ? texture->GetImpl() : nullptr;
    }
    // Recorded only: the unit loads it at the prologue's flush.
    static void Bind(const ShaderMaterial* material, ShaderMaterial::TextureType slot, unsigned unit) {
        if (TextureImpl* impl = Find(material, slot)) TextureUnit::Bind(unit, impl->GetTexObj(), impl);
    }
    static void Unbind(const ShaderMaterial* material, ShaderMaterial::TextureType slot, unsigned unit) {
        if (TextureImpl* impl = Find(material, slot)) impl->Unbind(unit);
    }
};
