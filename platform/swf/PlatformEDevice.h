#pragma once
// Device fonts: a text format's host font, shared by the format's copies and
// destroyed with the last (PlatformECharFormat), and the device that makes
// them from a format's font names (PlatformEDevice). The host has no fonts
// (its call-outs answer none), so text is drawn with the middleware's bitmap
// fonts; these classes keep the bookkeeping the core relies on.
#include <climits>
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/SwfMemory.h"
#include "platform/swf/SwfTypes.h"

class PlatformPlayer;
class ScriptThread;
namespace swf {
struct EditTextCharacter;
}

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
    // The host's text drawing; its call-outs unless a test sets others.
    struct HostText {
        void (*begin)(PlatformPlayer* player);
        void (*end)(PlatformPlayer* player);
        int (*width)(PlatformPlayer* player, void* font, const FI_Text& text);
        int (*out)(PlatformPlayer* player, void* font, int32_t x, int32_t y, const FI_Text& text,
                   const uint8_t colour[4], const swf::Rect& clip);
    };

    explicit PlatformEDevice(PlatformPlayer* player);

    // Keeps an equal format that has a font; otherwise copies it. The height is
    // |format height| scaled by the transform's length (16.16), kept positive.
    // In device mode a format without a host font gets one (CreatePlatformFont
    // with size).
    void SetCharFormat(const PlatformECharFormat& format, int32_t scale16, int size);
    // A format without a font gets one: its name list (the second name above
    // size 5), split at commas, tried in order until one yields a font.
    void CreatePlatformFont(PlatformECharFormat& format, int size);
    const PlatformECharFormat& CurrentFormat() const { return format_; }
    uint16_t FontHeight() const { return fontHeight_; }

    // Device mode (mode 1) draws into the bit buffer of the current lock;
    // this core keeps no stroked display list, so outside it nothing is drawn.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    // Remembers the lock's tool; in device mode host text drawing begins.
    void PlatformLock(PlatformBitBuffer* tool);
    // Ends the lock: the format's font goes, and in device mode host text
    // drawing ends.
    void PlatformUnlock();
    // The clip rectangle (x min, x max, y min, y max; both maxima included).
    void ClipRect(const swf::Rect& rect) { clip_ = rect; }
    // Horizontal and vertical lines are cut to the clip rectangle first;
    // others go to the buffer's line, which tests each pixel it writes.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]);
    // Fills the rectangle's intersection with the clip rectangle (maxima
    // included) in the colour under the colour transform.
    void DeviceModeFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]);
    // The host's metrics of the current format's font.
    void DeviceModeFontMetrics(int16_t& ascent, int16_t& descent, uint16_t& leading);
    // The host's width of the text in the current format: converted to the
    // player's preferred encoding, then measured as MeasureHostText does.
    int32_t DeviceModeTextWidth(const char16_t* text, std::size_t length);
    // A host text (UTF-16 or native 8-bit) walked character by character (a
    // native character as the player's code page makes it, NativeCharacterBytes)
    // and cut at line breaks: each run measured by the host, each line feed
    // adding the format's leading, carriage returns skipped. Runs keep the
    // text's encoding; a native run's length counts its bytes, as the port's
    // native texts do. 0 for another encoding.
    int32_t MeasureHostText(const FI_Text& text);
    // The text at (x, y) in the colour under the colour transform, cut to the
    // clip rectangle by the host; the host's answer (0 without a font).
    int DeviceModeTextOut(int32_t x, int32_t y, const char16_t* text, std::size_t length, const uint8_t colour[4]);

    // The base device's answers with the device's own format: metrics from the
    // host; the host has no glyph shapes, so no character and no glyph is found.
    void CalculateMetrics(int16_t& ascent, int16_t& descent, uint16_t& leading);
    bool GetPlatformFontChar(uint16_t code) const;
    // Fills glyphs with 0xFFFF (none) for each character; the number found.
    std::size_t FindPlatformGlyphs(const char16_t* text, std::size_t count, uint16_t* glyphs) const;
    // The format's size: the font height in core units.
    uint16_t GetCharFmtSize() const;
    PlatformEDevice* Platform();

    swf::CXForm colourTransform;  // applied to text colours
    FontMaker makeFont;
    HostText host;

private:
    // Colour channels (r, g, b, a) under the colour transform, clamped.
    void Transformed(const uint8_t colour[4], uint8_t out[4]) const;

    int mode_ = 0;
    PlatformBitBuffer* tool_ = nullptr;
    swf::Rect clip_{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    PlatformPlayer* player_;
    PlatformECharFormat format_;
    uint16_t fontHeight_ = 0;
    bool formatSet_ = false;
};

// The core's hooks answered by the port.
// True when the edit text's embedded-font flag or its font-included flag is set.
bool TestFontIncluded(const swf::EditTextCharacter* text);
namespace PlatformFontUtils {
// The host lists no fonts: 0.
int GetFontList(PlatformPlayer* player, const char** names, int capacity);
}  // namespace PlatformFontUtils
namespace RichEditUtils {
// The script player given; the font tag given.
ScriptThread* GetDefaultPlayer(ScriptThread* player);
uint16_t GetDefaultFontTag(uint16_t tag);
}  // namespace RichEditUtils
