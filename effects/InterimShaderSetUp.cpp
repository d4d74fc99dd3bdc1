#include "effects/InterimShaderSetUp.h"

#include "engine/shaders/EngineShaderSetUp.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"

namespace {
TextureImpl* SlotImpl(const ShaderMaterial* material, ShaderMaterial::TextureType slot) {
    TextureBase<TextureImpl>* texture = material != nullptr ? material->GetTexture(slot) : nullptr;
    return texture != nullptr ? texture->GetImpl() : nullptr;
}
}  // namespace

void InterimShaderSetUp::BindSlot(const ShaderMaterial* material, ShaderMaterial::TextureType slot, unsigned unit) {
    TextureImpl* impl = SlotImpl(material, slot);
    if (impl != nullptr) TextureUnit::Bind(unit, impl->GetTexObj(), impl);
}

void InterimShaderSetUp::UnbindSlot(const ShaderMaterial* material, ShaderMaterial::TextureType slot,
                                    unsigned unit) {
    TextureImpl* impl = SlotImpl(material, slot);
    if (impl != nullptr) impl->Unbind(unit);
}

void InterimShaderSetUp::PreRender(const ShaderMaterial* material) {
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA};
    BindSlot(material, 0, 0);
    EngineShaderSetUp::Apply(0, true, kColor, kAlpha);
}

void InterimShaderSetUp::PostRender(const ShaderMaterial* material) { UnbindSlot(material, 0, 0); }
