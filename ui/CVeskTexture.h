#pragma once
// A texture the middleware asks for by name. It loads every picture at once
// through the engine's texture manager, also the ones meant for the texture
// streamer (LoadAsync); it lacks the streamer, the camera picture and the font
// remapping. States: 0 nothing requested, 2 queued, 3 loaded, 4 failed (1 is
// read like 2).
#include <cstdint>

#include "base/core/String.h"
#include "ui_middleware/Texture.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskTexture : public vesk::Texture {
public:
    CVeskTexture() = default;
    ~CVeskTexture() override;

    bool HasAsyncLoadCompleted() const override { return loadingState == 3; }
    bool HasAsyncLoadFailed() const override { return loadingState == 4; }
    vesk::Result Load(const char* name) override;
    vesk::Result GetSize(unsigned long& width, unsigned long& height) const override;

    int LoadAsync(const char* name);
    void MarkForDelete() { markedForDelete = true; }
    bool IsMarkedForDelete() const { return markedForDelete; }
    std::uint32_t GetLoadingState() const { return loadingState; }
    // Still held by the streamer: its request is queued or loading.
    bool IsStreaming() const { return loadingState == 1 || loadingState == 2; }
    TextureBase<TextureImpl>* GetTexture() const { return texture; }

private:
    String path;
    std::uint32_t loadingState = 0;
    bool markedForDelete = false;
    TextureBase<TextureImpl>* texture = nullptr;
};

}  // namespace CVesk
