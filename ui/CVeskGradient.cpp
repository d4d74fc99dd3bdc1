#include "ui/CVeskGradient.h"

#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"

namespace CVesk {

CVeskGradient::~CVeskGradient() {
    if (texture != nullptr) texture->RemoveReference();
}

vesk::Result CVeskGradient::Build(const vesk::GradientInfo& info) {
    unsigned long width = 0, height = 0;
    info.GetSuggestedSize(width, height);
    TextureBase<TextureImpl>* made =
        TextureManager::Instance()->CreateTexture(unsigned(width), unsigned(height), TEXTURE_FORMAT_RGBA8, 1);
    if (made == nullptr || made->GetImpl() == nullptr) {
        if (made != nullptr) made->RemoveReference();
        return vesk::Result::kFailed;
    }
    TextureImpl* impl = made->GetImpl();
    impl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    impl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    impl->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    const int status = info.GetData(impl->GetLockedData(), std::uint32_t(width), std::uint32_t(height),
                                    vesk::Texture::kRGBA8Tiled);
    impl->Unlock(0);  // flushes the written texels
    if (texture != nullptr) texture->RemoveReference();
    texture = made;
    return vesk::Result(status);
}

}  // namespace CVesk
