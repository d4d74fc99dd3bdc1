#pragma once
// A reference-counted handle over a texture's storage (Impl = TextureImpl).
//
// Stand-in until the texture manager's issue lands: storage of its own only;
// no manager registration, no image conversion, no render-target or
// back-buffer textures.
#include "base/core/ReferenceCounted.h"
#include "engine/textures/TextureImpl.h"

template <class Impl>
class TextureBase : public ReferenceCounted {
public:
    TextureBase() = default;
    TextureBase(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags) {
        Create(width, height, format, levels, flags);
    }
    ~TextureBase() override { delete impl; }

    Impl* Create(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags) {
        impl = new Impl(width, height, format, levels, flags);
        return impl;
    }

    Impl* GetImpl() const { return impl; }

    u32 lockMode = TEXTURE_LOCK_WRITE;

private:
    Impl* impl = nullptr;
};
