/*
 * Builds gradient textures within a byte budget that all live gradients share through one atomic
 * total. Build reserves the bytes, looks for a heap, creates the texture, lets the description
 * fill it and then replaces the previous texture. A reservation is given back when creation fails,
 * when a later Build replaces the texture, or in the destructor.
 */
#include "ui/CVeskGradient.h"

#include <atomic>
#include <cstdio>

#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"

namespace CVesk {

namespace {

// The storage bytes of every live gradient texture.
std::atomic<std::uint64_t> g_gradientBytesLive{0};

// Counts bytes into the total when they fit beside what is live.
bool GradientTakeBytes(std::uint64_t bytes) {
    std::uint64_t live = g_gradientBytesLive.load();
    // A failed exchange reloads live, so the limit is tested again against the total another
    // thread has just changed.
    do {
        // Subtracting from the limit avoids an overflow in live + bytes, and the first test keeps
        // the subtraction from wrapping. With 6 MiB live, 2 MiB more still fits but one byte
        // beyond that does not.
        if (bytes > CVeskGradient::kMaxLiveBytes || live > CVeskGradient::kMaxLiveBytes - bytes) return false;
    } while (!g_gradientBytesLive.compare_exchange_weak(live, live + bytes));
    return true;
}

void GradientGiveBytes(std::uint64_t bytes) { g_gradientBytesLive -= bytes; }

}  // namespace

std::uint64_t CVeskGradient::GetLiveBytes() { return g_gradientBytesLive.load(); }

CVeskGradient::~CVeskGradient() {
    if (texture != nullptr) texture->RemoveReference();
    // textureBytes is 0 until a Build gets its texture, so an unbuilt gradient gives back nothing.
    GradientGiveBytes(textureBytes);
}

vesk::Result CVeskGradient::Build(const vesk::GradientInfo& info) {
    unsigned long width = 0, height = 0;
    info.GetSuggestedSize(width, height);
    const std::uint64_t bytes = TextureImpl::StorageBytesFor(unsigned(width), unsigned(height), TEXTURE_FORMAT_RGBA8, 1);
    if (!GradientTakeBytes(bytes)) {
        std::fprintf(stderr, "CVeskGradient: %lux%lu refused: the live gradients hold %llu of %llu bytes\n", width,
                     height, (unsigned long long)GetLiveBytes(), (unsigned long long)kMaxLiveBytes);
        return vesk::Result::kFailed;
    }
    const unsigned heap = TextureManager::HeapWithRoomFor(bytes);
    TextureBase<TextureImpl>* made =
        heap == TextureManager::kNoHeap ? nullptr
                    : TextureManager::Instance()->TryCreateTexture(unsigned(width), unsigned(height),
                                                                   TEXTURE_FORMAT_RGBA8, 1, heap);
    if (made == nullptr) {
        GradientGiveBytes(bytes);
        std::fprintf(stderr, "CVeskGradient: %lux%lu refused: no heap can spare %llu bytes beside its reserve\n",
                     width, height, (unsigned long long)bytes);
        return vesk::Result::kFailed;
    }
    TextureImpl* impl = made->GetImpl();
    impl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    impl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    impl->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    // The status only becomes the return value: the new texture replaces the old one whatever it
    // says.
    const int status = info.GetData(impl->GetLockedData(), std::uint32_t(width), std::uint32_t(height),
                                    vesk::Texture::kRGBA8Tiled);
    impl->Unlock(0);  // flushes the written texels
    if (texture != nullptr) texture->RemoveReference();
    // The old bytes are given back only here, so a rebuild counts both textures for a while:
    // replacing 5 MiB with another 5 MiB is refused.
    GradientGiveBytes(textureBytes);
    texture = made;
    textureBytes = bytes;
    return vesk::Result(status);
}

}  // namespace CVesk
