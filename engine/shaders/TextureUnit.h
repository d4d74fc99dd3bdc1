#pragma once
// The eight texture stages: what each will load into its texture map at the
// next flush, and what it loaded last. An unbound stage shows the empty texture.
#include "platform/gx/GXEnum.h"

class TextureImpl;

class TextureUnit {
public:
    static constexpr unsigned kStages = 8;

    // No library call: the stage loads texObj at the next Flush.
    static void Bind(unsigned stage, const GXTexObj* texObj, const TextureImpl* impl);
    static void Unbind(unsigned stage, const GXTexObj* texObj);
    // Loads all eight stages (every prologue).
    static void Flush();
    static void InvalidateCache();

    static const GXTexObj* GetBound(unsigned stage);
    static const GXTexObj* GetLoaded(unsigned stage);
    // A 4 x 4 RGBA8 texture (repeat, no mipmaps); its first bytes are 0xAD.
    static const GXTexObj* GetEmptyTexture();
};
