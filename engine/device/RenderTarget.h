#pragma once
// An off-screen target: a viewport of the EFB whose picture is copied into
// texture storage at EndRender and read as a texture.
#include <vector>

#include "engine/device/RenderTargetFormat.h"
#include "platform/os/OSTypes.h"

class RenderTargetImpl;
class RenderTargetObserver;
class TextureImpl;
template <class Impl>
class TextureBase;

class RenderTarget {
public:
    static constexpr unsigned kSlots = 4;

    // The name is not kept.
    RenderTarget(unsigned width, unsigned height, RenderTargetFormat format, RenderTargetFlag flag, bool hasDepth,
                 const char* name);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // A slot above 3 is refused (nothing bound).
    void BeginRender(unsigned slot) const;
    void EndRender() const;
    // The texture over the colour copy, made on first use (the target keeps it).
    TextureBase<TextureImpl>* GetTexture() const;

    unsigned GetWidth() const { return width; }
    unsigned GetHeight() const { return height; }
    bool HasDepth() const { return hasDepth; }
    RenderTargetImpl* GetImpl() const { return impl; }

    bool copyDepth = false;
    bool clearColorOnCopy = false;
    bool clearDepthOnCopy = false;

    static inline const RenderTarget* activeRenderTarget[kSlots] = {};
    static void AddObserver(RenderTargetObserver* observer);
    static void RemoveObserver(RenderTargetObserver* observer);

private:
    RenderTargetImpl* impl = nullptr;
    mutable TextureBase<TextureImpl>* texture = nullptr;
    TextureBase<TextureImpl>* depthTexture = nullptr;
    unsigned width;
    unsigned height;
    bool hasDepth;
    mutable unsigned slot = 0;
};
