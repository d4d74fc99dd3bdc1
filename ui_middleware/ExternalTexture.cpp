/*
 * Turns a shared texture into movie bytes a stream can serve. StartLoad requests the texture under
 * this resource's own key; OnLoadComplete passes its size to the port, whose call-out
 * SI_CreateVeskFileBuffer brings the bytes back to SetData.
 */
#include "ui_middleware/ExternalTexture.h"

#include <cstring>

#include "platform/swf/FI.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/StreamManager.h"

namespace vesk {

ExternalTexture::~ExternalTexture() {
    // Comes first, while the bytes the core uses in place still exist.
    StreamManager::OnStreamResourceDestroyed(this);
    FreeData();
    m_texture = {};
}

void ExternalTexture::StartLoad(ResourceLoader& loader) {
    m_texture = loader.GetSharedResource<SharedTexture>(GetKey());
}

void ExternalTexture::OnLoadComplete(ResourceLoader&) {
    Texture* texture = m_texture.GetPtr() != nullptr ? m_texture->GetTexture() : nullptr;
    unsigned long width = 0, height = 0;
    // The order matters: GetSize needs a texture, and the sizes mean something once it has
    // succeeded.
    if (texture == nullptr || texture->GetSize(width, height).HasFailed() || width > UINT32_MAX ||
        height > UINT32_MAX) {
        SetLoadStatus(Resource::kFailed);
        return;
    }
    // The last argument returns as the call-out's owner; m_data must be filled by the time this
    // call returns.
    FI_WrapVeskTextureToSWF(GetKey().GetRequestedName(), std::uint32_t(width), std::uint32_t(height), this);
    // A size the movie format cannot carry builds nothing.
    if (m_data == nullptr) SetLoadStatus(Resource::kFailed);
}

void ExternalTexture::OnLoadError() {
    m_texture = {};
    FreeData();
}

void ExternalTexture::FreeData() {
    MemAllocStub::Free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void ExternalTexture::SetData(const unsigned char* bytes, unsigned long size) {
    auto* copy = static_cast<unsigned char*>(MemAllocStub::AllocAligned(size, 8, nullptr, nullptr, 0));
    if (copy != nullptr) std::memcpy(copy, bytes, size);
    // The old block goes after the copy, so bytes may point into it. If the allocation failed, the
    // resource ends empty.
    FreeData();
    m_data = copy;
    m_size = copy != nullptr ? std::uint32_t(size) : 0;
}

void SIFunctions::SI_CreateVeskFileBuffer(const unsigned char* bytes, unsigned long size, void* owner) {
    if (owner != nullptr) static_cast<ExternalTexture*>(owner)->SetData(bytes, size);
}

}  // namespace vesk
