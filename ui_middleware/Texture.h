#pragma once
// The game's texture, loaded from a resolved path. The two ForSwf calls
// serve the player port; their defaults refuse every texture the core would
// make from movie data, so a texture class that keeps them shows only
// textures loaded by name.
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Texture : public Resource {
public:
    // The core's layouts: rows of R, G, B, A; the graphics processor's tiled
    // RGBA8 (4 x 4 tiles of A, R pairs then G, B pairs: what a locked 32-bit
    // game texture holds); rows of A, R, G, B. The core's other formats: 3.
    enum ColorFormat : int { kRGBA8 = 0, kRGBA8Tiled = 1, kARGB8 = 2, kOther = 3 };

    virtual Result Load(const char* path) = 0;
    virtual Result GetSize(unsigned long& width, unsigned long& height) const = 0;
    // Default: -1, no texture.
    virtual Result CreateForSwf(unsigned long, unsigned long, unsigned long&) { return Result::kFailed; }
    // Default: nothing.
    virtual void FillForSwf(unsigned long, unsigned long, unsigned long, ColorFormat, const unsigned char*) {}
};

}  // namespace vesk
