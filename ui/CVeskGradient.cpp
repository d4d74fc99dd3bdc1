#include "ui/CVeskGradient.h"

#include <atomic>
#include <cstdio>

#include "base/memory/HeapManager.h"
#include "base/memory/ScratchArena.h"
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
    do {
        if (bytes > CVeskGradient::kMaxLiveBytes || live > CVeskGradient::kMaxLiveBytes - bytes) return false;
    } while (!g_gradientBytesLive.compare_exchange_weak(live, live + bytes));
    return true;
}

void GradientGiveBytes(std::uint64_t bytes) { g_gradientBytesLive -= bytes; }

// The heap that serves the type on the calling thread (its override first);
// null where the heaps do not route requests (before they run, a sanitizer
// build).
const Heap* GradientHeapOf(unsigned type) {
#if defined(HALC_HEAP_ASAN)
    (void)type;
    return nullptr;
#else
    if (!HeapManager::IsRunning()) return nullptr;
    const int index = HeapManager::GetHeapTypeIndex(type);
    if (index < 0) return nullptr;
    if (const HeapManager::UserHeaps* user = HeapManager::GetUserHeaps()) {
        if (user->functions[index].allocate != nullptr) return nullptr;
        if (user->heaps[index] != nullptr) return user->heaps[index];
    }
    return HeapManager::GetHeap(type);
#endif
}

// True when the heap type has the bytes free and still its reserve beside
// them (no routed heap: only the total and the request's own answer decide).
bool GradientHeapHasRoom(unsigned type, std::uint64_t bytes) {
    const Heap* heap = GradientHeapOf(type);
    if (heap == nullptr) return true;
    const std::uint64_t total = heap->GetTotalSize(), used = heap->GetUsedTreeBytes();
    const std::uint64_t free = used < total ? total - used : 0;
    return free >= bytes && free - bytes >= ScratchArena::ReserveOf(*heap);
}

constexpr unsigned kGradientTextureHeap = 1;  // "MEM2"
constexpr unsigned kGradientFallbackHeap = 0;

}  // namespace

std::uint64_t CVeskGradient::GetLiveBytes() { return g_gradientBytesLive.load(); }

CVeskGradient::~CVeskGradient() {
    if (texture != nullptr) texture->RemoveReference();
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
    const unsigned heap = GradientHeapHasRoom(kGradientTextureHeap, bytes)    ? kGradientTextureHeap
                          : GradientHeapHasRoom(kGradientFallbackHeap, bytes) ? kGradientFallbackHeap
                                                                               : ~0u;
    TextureBase<TextureImpl>* made =
        heap == ~0u ? nullptr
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
    const int status = info.GetData(impl->GetLockedData(), std::uint32_t(width), std::uint32_t(height),
                                    vesk::Texture::kRGBA8Tiled);
    impl->Unlock(0);  // flushes the written texels
    if (texture != nullptr) texture->RemoveReference();
    GradientGiveBytes(textureBytes);
    texture = made;
    textureBytes = bytes;
    return vesk::Result(status);
}

}  // namespace CVesk
