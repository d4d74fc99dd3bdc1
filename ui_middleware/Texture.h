#pragma once
// The game's texture, loaded from a resolved path. The two ForSwf calls
// serve the player port.
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Texture : public Resource {
public:
    enum ColorFormat : int { kRGBA8 = 0, kRGB565 = 1, kI8 = 2, kOther = 3 };

    virtual Result Load(const char* path) = 0;
    virtual Result GetSize(unsigned long& width, unsigned long& height) const = 0;
    virtual Result CreateForSwf(unsigned long, unsigned long, unsigned long&) { return Result::kFailed; }
    virtual void FillForSwf(unsigned long, unsigned long, unsigned long, ColorFormat, const unsigned char*) {}
};

}  // namespace vesk
