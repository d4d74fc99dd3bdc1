#pragma once
// A 32-bit pixel buffer the core's bitmap surfaces and device-mode drawing
// write into. The host cannot lock its frame buffer, so only memory handed
// over at construction holds pixels; a buffer made without memory (the
// display buffer of FI_InitHardwareRendering) cannot be locked and draws
// nothing. A colour's bytes b0 b1 b2 b3 are stored as b0 << 24 | b3 << 16 |
// b2 << 8 | b1.
#include <cstdint>

#include "platform/swf/SwfTypes.h"

class PlatformPlayer;

class PlatformBitBuffer {
public:
    PlatformBitBuffer(PlatformPlayer* player, void* pixels, int32_t unused, int32_t width, int32_t height,
                      int32_t rowPitch, int32_t lockingRefused);
    PlatformBitBuffer(const PlatformBitBuffer&) = delete;
    PlatformBitBuffer& operator=(const PlatformBitBuffer&) = delete;

    // False when locking is refused; true when pixel memory is present.
    bool LockBits();
    void UnlockBits();
    // The rectangle (x min, x max exclusive, y min, y max exclusive) cut to the bounds.
    void FillRect(const swf::Rect& rect, const uint8_t colour[4]);
    void DrawHLine(int32_t x1, int32_t x2, int32_t y, const uint8_t colour[4]);
    void DrawVLine(int32_t y1, int32_t y2, int32_t x, const uint8_t colour[4]);
    // A line neither horizontal nor vertical: one pixel per column, the rows
    // between columns filled; pixels on row 0, column 0 and past the buffer are skipped.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]);

    static uint32_t Pack(const uint8_t colour[4]) {
        return uint32_t(colour[0]) << 24 | uint32_t(colour[3]) << 16 | uint32_t(colour[2]) << 8 | colour[1];
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint32_t* Pixels() const { return pixels_; }
    int32_t LockCount() const { return lockCount_; }

private:
    void Put(int32_t x, int32_t y, uint32_t value);

    int32_t width_, height_;
    int32_t rowFloor_ = 0, columnFloor_ = 0;  // DrawLine's exclusive lower bounds
    int32_t rowPitch_;                        // bytes
    swf::Rect bounds_;
    PlatformPlayer* player_;
    uint32_t* pixels_;
    int32_t lockingRefused_;
    int32_t lockCount_;
    bool ownMemory_;
};
