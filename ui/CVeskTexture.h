#pragma once
// A texture the middleware asks for by name, on the engine's texture manager.
// Font pictures are remapped to the game's font folder, "CAMERA_IMAGE.png"
// shows the USB camera's live picture while it runs, pictures whose names
// start with "a_", "wo_icon" or "cl_icon" (and every background, LoadAsync)
// load on the texture streamer's thread; the rest load at once.
//
// States: 0 nothing requested, 2 queued on the streamer or loading there,
// 3 loaded, 4 failed (1 is read like 2; nothing sets it).
//
// Threads: the streamer's worker writes the engine texture and then the
// state (release); the main thread reads the state (acquire) before the
// texture, so a state of 3 always comes with its texture. The worker touches
// the object only up to that store: once the state has left 2 the host may
// delete it.
#include <atomic>
#include <cstdint>

#include "base/core/String.h"
#include "ui_middleware/Texture.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskTexture : public vesk::Texture {
public:
    using EngineTexture = TextureBase<TextureImpl>;
    // The camera's picture texture, or null until an open camera's frame has
    // been drawn into it with its picture on. Tests replace it; null asks the
    // USB camera.
    using CameraPictureFunction = EngineTexture* (*)();
    // True in the Japanese region. The game installs it; null means another region.
    using JapaneseRegionFunction = bool (*)();

    static constexpr const char* kCameraImageName = "CAMERA_IMAGE.png";
    static constexpr const char* kFontNamePart = "Franklin_Gothic_";
    static constexpr const char* kFontPathFormat = "[PP]/Wii/UI/Fonts/Franklin_Gothic_%s";

    CVeskTexture() = default;
    // Drops the texture reference.
    ~CVeskTexture() override;
    CVeskTexture(const CVeskTexture&) = delete;
    CVeskTexture& operator=(const CVeskTexture&) = delete;

    bool HasAsyncLoadCompleted() const override { return GetLoadingState() == 3; }
    bool HasAsyncLoadFailed() const override { return GetLoadingState() == 4; }
    // 0 loaded, 7 queued on the streamer, -1 failed.
    vesk::Result Load(const char* name) override;
    // -1 without a texture.
    vesk::Result GetSize(unsigned long& width, unsigned long& height) const override;

    // Every picture through the streamer (backgrounds): 7.
    int LoadAsync(const char* name);
    // The camera's picture while it runs (camera picture only), else the loaded texture.
    EngineTexture* GetTexture() const;
    // Worker thread: a null texture is a failed load; a texture of an object
    // marked for deletion is dropped.
    void NotifyAsyncLoadFinished(EngineTexture* loaded);
    // Once only: withdraws a queued request, then marks.
    void MarkForDelete();

    bool IsMarkedForDelete() const { return markedForDelete.load(std::memory_order_acquire); }
    bool IsCameraPicture() const { return cameraPicture; }
    std::uint32_t GetLoadingState() const { return loadingState.load(std::memory_order_acquire); }
    // Still held by the streamer: its request is queued or loading.
    bool IsStreaming() const {
        const std::uint32_t state = GetLoadingState();
        return state == 1 || state == 2;
    }
    const String& GetPath() const { return path; }

    // The path Load uses for a name before decoding: the font rewrite (or the
    // Japanese font fix in that region).
    static String RemapName(const char* name);
    // The file name starts with one of the streamed prefixes (case-sensitive).
    static bool IsStreamedName(const String& fileName);

    static inline CameraPictureFunction cameraPictureSource = nullptr;
    static inline JapaneseRegionFunction japaneseRegion = nullptr;

private:
    void Queue();
    void DropTexture();

    String path;
    std::atomic<std::uint32_t> loadingState{0};
    std::atomic<bool> markedForDelete{false};
    bool cameraPicture = false;
    std::atomic<EngineTexture*> texture{nullptr};
};

}  // namespace CVesk
