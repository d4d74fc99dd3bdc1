#pragma once
// The game's texture, loaded from a resolved path. The two ForSwf calls
// serve the player port.
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Texture : public Resource {
public:
    // The core's layouts: rows of R, G, B, A; the graphics processor's tiled
    // RGBA8 (the game's 32-bit textures); rows of A, R, G, B.
    enum ColorFormat : int { kRGBA8 = 0, kRGBA8Tiled = 1, kARGB8 = 2, kOther = 3 };

    virtual Result Load(const char* path) = 0;
    virtual Result GetSize(unsigned long& width, unsigned long& height) const = 0;
    virtual Result CreateForSwf(unsigned long, unsigned long, unsigned long&) { return Result::kFailed; }
    virtual void FillForSwf(unsigned long, unsigned long, unsigned long, ColorFormat, const unsigned char*) {}
};

}  // namespace vesk
