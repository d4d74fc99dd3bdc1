#include "ui/CVeskTexture.h"

#include "base/files/FileSystem.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"

namespace CVesk {

CVeskTexture::~CVeskTexture() {
    if (texture != nullptr) texture->RemoveReference();
}

vesk::Result CVeskTexture::Load(const char* name) {
    if (name == nullptr) return vesk::Result::kFailed;
    path = FileSystem::Instance()->DecodePath(String(name));
    if (texture != nullptr) texture->RemoveReference();
    texture = TextureManager::Instance()->LoadTexture(path, TextureManager::MIPMAP_NONE);
    loadingState = texture != nullptr ? 3 : 4;
    return texture != nullptr ? vesk::Result::kOk : vesk::Result::kFailed;
}

int CVeskTexture::LoadAsync(const char* name) {
    Load(name);
    return vesk::Result::kPending;
}

vesk::Result CVeskTexture::GetSize(unsigned long& width, unsigned long& height) const {
    if (texture == nullptr) return vesk::Result::kFailed;
    width = texture->GetImpl()->GetWidth();
    height = texture->GetImpl()->GetHeight();
    return vesk::Result::kOk;
}

}  // namespace CVesk
