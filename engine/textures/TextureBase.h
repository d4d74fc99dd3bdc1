#pragma once
// A reference-counted handle over a texture's storage (Impl = TextureImpl).
//
#include <utility>

#include "base/core/ReferenceCounted.h"
#include "base/image/Image.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureUtil.h"

template <class Impl>
class TextureBase;
class TextureManager;

// Takes a dying texture out of the texture manager's lists (TextureManager.cpp).
void TextureManagerRemoveTexture(const TextureBase<TextureImpl>* texture);

template <class Impl>
class TextureBase : public ReferenceCounted {
public:
    TextureBase() = default;
    TextureBase(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags) {
        Create(width, height, format, levels, flags);
    }
    // Unlisted first, so that no lookup can hand the dying texture out.
    TextureBase(const RenderTarget* target, bool depth) { Create(target, depth); }
    explicit TextureBase(const BackBuffer* backBuffer) { Create(backBuffer); }
    ~TextureBase() override {
        TextureManagerRemoveTexture(this);
        delete impl;
    }

    Impl* Create(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags) {
        impl = new Impl(width, height, format, levels, flags);
        return impl;
    }

    // As Create, the storage from heap type heap through a path that can
    // refuse: null (no storage kept) when that heap, or the total the
    // storage is counted in while it lives, cannot serve it now.
    Impl* TryCreate(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags,
                    unsigned heap, TextureBytesTotal* total = nullptr) {
        delete impl;
        impl = Impl::TryCreate(width, height, format, levels, flags, heap, total);
        return impl;
    }

    Impl* Create(const RenderTarget* target, bool depth) {
        impl = new Impl(target, depth);
        return impl;
    }
    Impl* Create(const BackBuffer* backBuffer) {
        impl = new Impl(backBuffer);
        return impl;
    }

    Impl* GetImpl() const { return impl; }
    void SwapImpl(TextureBase& other) { std::swap(impl, other.impl); }

    void FromImage(const Image* image, unsigned level) { TextureUtil::ImageToTexture(image, this, level); }
    void ToImage(Image* image, unsigned level) const { TextureUtil::TextureToImage(this, image, level); }
    // A new image of the level's size (the caller owns it): 32 bits a pixel for
    // RGBA8, otherwise 0 bits a pixel and nothing written.
    Image* ToImage(unsigned level) const {
        const int w = int(impl->GetWidth() >> level), h = int(impl->GetHeight() >> level);
        Image* image = new Image(w, h, impl->GetFormat() == TEXTURE_FORMAT_RGBA8 ? 32 : 0);
        TextureUtil::TextureToImage(this, image, level);
        return image;
    }

    u32 lockMode = TEXTURE_LOCK_WRITE;

private:
    friend class TextureManager;
    static constexpr size_t kNotCreated = ~size_t(0);

    Impl* impl = nullptr;
    // Where the texture manager lists this texture among those it created
    // (kNotCreated: not listed there); kept by the manager under its lock,
    // so that a death takes its record out without a search.
    size_t createdSlot = kNotCreated;
};
