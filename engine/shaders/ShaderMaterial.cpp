/*
 * Connects a material to the shared description of its class and manages the counted references in
 * its texture slots.
 */
#include "engine/shaders/ShaderMaterial.h"

#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/textures/TextureBase.h"

ShaderMaterial::ShaderMaterial(const char* className) { GatherDescription(className); }

void ShaderMaterial::Serialize(Serializer*) {}

void ShaderMaterial::GatherDescription(const char* className) {
    description = MaterialDescriptionRegistry::Instance()->FindOrCreate(className, isFirstOfClass);
}

ShaderMaterial::~ShaderMaterial() {
    for (TextureType slot = 0; slot < kTextureSlots; ++slot) ReleaseTexture(slot);
}

void ShaderMaterial::SetTexture(TextureBase<TextureImpl>* texture, TextureType slot) {
    // Null does not clear the slot; ReleaseTexture does that.
    if (slot >= kTextureSlots || texture == nullptr) return;
    // Taken before the old one is released: setting the texture already in the slot could
    // otherwise drop its last reference and destroy it.
    texture->AddReference();
    ReleaseTexture(slot);
    textures[slot] = texture;
}

TextureBase<TextureImpl>* ShaderMaterial::GetTexture(TextureType slot) const {
    return slot < kTextureSlots ? textures[slot] : nullptr;
}

void ShaderMaterial::ReleaseTexture(TextureType slot) {
    if (slot >= kTextureSlots || textures[slot] == nullptr) return;
    textures[slot]->RemoveReference();
    textures[slot] = nullptr;
}
