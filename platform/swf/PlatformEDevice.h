#pragma once
// Device fonts: a text format's host font, shared by the format's copies and
// destroyed with the last (PlatformECharFormat), and the device that makes
// them from a format's font names (PlatformEDevice). The host has no fonts
// (its call-outs answer none), so text is drawn with the middleware's bitmap
// fonts; these classes keep the bookkeeping the core relies on.
#include <climits>
#include <cstdint>

#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/SwfMemory.h"

class PlatformPlayer;

class PlatformECharFormat {
public:
    explicit PlatformECharFormat(PlatformPlayer* player);
    PlatformECharFormat(const PlatformECharFormat& other);
    PlatformECharFormat& operator=(const PlatformECharFormat& other);
    ~PlatformECharFormat();

    // The format as the core describes it.
    swf::String fontName;
    swf::String secondFontName;  // used for sizes above 5
    int32_t height = 0;          // core units; negative for some layouts
    bool bold = false, italic = false;

    bool HasRecord() const { return record_ != nullptr; }
    void* Font() const { return record_ != nullptr ? record_->font : nullptr; }
    // Holds font (possibly none) in a new record of one reference.
    void SetFont(void* font);
    int References() const { return record_ != nullptr ? record_->refs : 0; }
    bool SameFormat(const PlatformECharFormat& other) const;

private:
    struct Record {
        void* font;
        int refs;
        PlatformPlayer* player;
    };
    void Drop();

    PlatformPlayer* player_;
    Record* record_ = nullptr;
};

class PlatformEDevice {
public:
    // How a host font is made from one name; the host's call-out unless a test sets another.
    using FontMaker = void* (*)(PlatformPlayer* player, const char* name, const PlatformECharFormat& format);

    explicit PlatformEDevice(PlatformPlayer* player);

    // Keeps an equal format that has a font; otherwise copies it. The height is
    // |format height| scaled by the transform's length (16.16), kept positive.
    void SetCharFormat(const PlatformECharFormat& format, int32_t scale16);
    // A format without a font gets one: its name list (the second name above
    // size 5), split at commas, tried in order until one yields a font.
    void CreatePlatformFont(PlatformECharFormat& format, int size);
    const PlatformECharFormat& CurrentFormat() const { return format_; }
    uint16_t FontHeight() const { return fontHeight_; }

    // Device mode (mode 1) draws into the bit buffer of the current lock;
    // this core keeps no stroked display list, so outside it nothing is drawn.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    void PlatformLock(PlatformBitBuffer* tool) { tool_ = tool; }
    void PlatformUnlock() { tool_ = nullptr; }
    // The clip rectangle (x min, x max, y min, y max; both maxima included).
    void ClipRect(const swf::Rect& rect) { clip_ = rect; }
    // Horizontal and vertical lines are cut to the clip rectangle first;
    // others go to the buffer's line, which tests each pixel it writes.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]);
    // Fills the rectangle's intersection with the clip rectangle (maxima included).
    void DeviceModeFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]);
    // The host's metrics of the current format's font.
    void DeviceModeFontMetrics(int16_t& ascent, int16_t& descent, uint16_t& leading);

    FontMaker makeFont;

private:
    int mode_ = 0;
    PlatformBitBuffer* tool_ = nullptr;
    swf::Rect clip_{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    PlatformPlayer* player_;
    PlatformECharFormat format_;
    uint16_t fontHeight_ = 0;
    bool formatSet_ = false;
};
