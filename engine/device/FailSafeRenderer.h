#pragma once
// Pixels written straight into the external frame buffer on screen, without
// the graphics processor (the fatal-error screen).
#include "base/math/ColorRGBA.h"
#include "base/math/IRect.h"
#include "platform/os/OSTypes.h"

class FailSafeRenderer {
public:
    // Screen size: the frame-buffer width and the external frame buffer's lines.
    static void Init(u32 width, u32 height);
    // Every pixel of the rectangle, row by row (inside the screen).
    static void Fill(const IRect& rect, ColorRGBA color);
    // BT.601 limited range; the pixel pair keeps the other pixel's luma and
    // takes this pixel's chroma. Pixels off the screen are ignored.
    static void SetPixel(unsigned x, unsigned y, ColorRGBA color);
    // The bytes Y0, Cb, Y1, Cr of a pixel pair (what the video output reads).
    static void ToYCbCr(ColorRGBA color, u8& y, u8& cb, u8& cr);

    static u32 GetWidth() { return width; }
    static u32 GetHeight() { return height; }

    static inline u32 width = 0;
    static inline u32 height = 0;
};
