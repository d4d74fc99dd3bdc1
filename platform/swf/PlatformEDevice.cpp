/*
 * Manages the host font of a text format, and draws, fills and measures for the core.
 * SetCharFormat stores a format and, in device mode, has its font made from the name list; the
 * text calls then hand that font to the host with a converted copy of the text, which they free
 * before returning. Lines and fills bypass the host and write into the bit buffer given to
 * PlatformLock, so they need mode 1 and a current lock. PlatformUnlock drops the format, so it has
 * to be set again for the next lock.
 */
#include "platform/swf/PlatformEDevice.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/swf/Characters.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SICallouts.h"

PlatformECharFormat::PlatformECharFormat(PlatformPlayer* player)
    : fontName(swf::Allocator<char>(player->Context())),
      secondFontName(swf::Allocator<char>(player->Context())),
      player_(player) {}

PlatformECharFormat::PlatformECharFormat(const PlatformECharFormat& other)
    : fontName(other.fontName),
      secondFontName(other.secondFontName),
      height(other.height),
      bold(other.bold),
      italic(other.italic),
      player_(other.player_),
      record_(other.record_) {
    // The copy shares the font instead of making another; the host's font lives until the last
    // sharer drops it.
    if (record_ != nullptr) {
        ++record_->refs;
    }
}

PlatformECharFormat& PlatformECharFormat::operator=(const PlatformECharFormat& other) {
    if (this != &other) {
        // The names are copied first: a copy that fails changes nothing.
        swf::String name(other.fontName, fontName.get_allocator());
        swf::String secondName(other.secondFontName, secondFontName.get_allocator());
        // The other's share is counted before this one is dropped: if two formats already share a
        // record, its count goes 2, 3, 2 and the font stays.
        if (other.record_ != nullptr) {
            ++other.record_->refs;
        }
        Drop();
        // Both copies were built with this object's allocators, so the swaps only exchange
        // contents.
        fontName.swap(name);
        secondFontName.swap(secondName);
        height = other.height;
        bold = other.bold;
        italic = other.italic;
        player_ = other.player_;
        record_ = other.record_;
    }
    return *this;
}

PlatformECharFormat::~PlatformECharFormat() { Drop(); }

// Gives up this format's share. The player comes from the record, not from player_, so the font
// goes back through the player it was stored with; that player has to outlive the last share.
void PlatformECharFormat::Drop() {
    if (record_ != nullptr && --record_->refs == 0) {
        if (record_->font != nullptr) {
            PC_SI_DestroyFont(record_->player, record_->font);
        }
        swf::Free(record_);
    }
    record_ = nullptr;
}

// A null font gets a record too, which is how HasRecord tells "tried, none found" from "not tried
// yet". Copies that share the old record keep it.
void PlatformECharFormat::SetFont(void* font) {
    Record* record = static_cast<Record*>(swf::Allocate(player_->Context(), sizeof(Record)));
    *record = Record{font, 1, player_};
    Drop();
    record_ = record;
}

// Compares the description only, not the record, so a format without a font can equal one that has
// it; SetCharFormat relies on this.
bool PlatformECharFormat::SameFormat(const PlatformECharFormat& other) const {
    return fontName == other.fontName && secondFontName == other.secondFontName && height == other.height &&
           bold == other.bold && italic == other.italic;
}

namespace {

void* HostFont(PlatformPlayer* player, const char* name, const PlatformECharFormat& format) {
    return reinterpret_cast<void*>(intptr_t(PC_SI_CreateFont(player, name, format.height, format.bold, format.italic)));
}

// These wrappers have the exact signatures HostText's pointers need, which the variadic call-outs
// do not.
void BeginText(PlatformPlayer* player) { PC_SI_BeginTextDraw(player); }
void EndText(PlatformPlayer* player) { PC_SI_EndTextDraw(player); }
int HostWidth(PlatformPlayer* player, void* font, const FI_Text& text) {
    return PC_SI_GetTextWidth(player, font, &text);
}
int HostTextOut(PlatformPlayer* player, void* font, int32_t x, int32_t y, const FI_Text& text, const uint8_t colour[4],
                const swf::Rect& clip) {
    return PC_SI_DeviceTextOut(player, font, x, y, &text, colour, &clip);
}

}  // namespace

PlatformEDevice::PlatformEDevice(PlatformPlayer* player)
    : makeFont(HostFont), host{BeginText, EndText, HostWidth, HostTextOut}, player_(player), format_(player) {}

// The mode is tested here and again in PlatformUnlock, so it must not change during a lock, or
// begin and end no longer pair up.
void PlatformEDevice::PlatformLock(PlatformBitBuffer* tool) {
    tool_ = tool;
    if (mode_ == 1) {
        host.begin(player_);
    }
}

void PlatformEDevice::PlatformUnlock() {
    format_ = PlatformECharFormat(player_);  // the lock's font goes with its format
    formatSet_ = false;
    if (mode_ == 1) {
        host.end(player_);
    }
    tool_ = nullptr;
}

int32_t PlatformEDevice::DeviceModeTextWidth(const char16_t* text, std::size_t length) {
    if (text == nullptr) {
        return 0;
    }
    FI_Text* converted = ECharToFI_TextConverter(player_, text, length);
    if (converted == nullptr) {
        return 0;
    }
    const int32_t width = MeasureHostText(*converted);
    FI_Text_Delete(converted);
    return width;
}

// With a leading of 3, "ab\r\ncd" gives width("ab") + 3 + width("cd"): the carriage return closes
// the first run, the line feed finds an empty run and adds 3, and the final call measures the
// rest.
int32_t PlatformEDevice::MeasureHostText(const FI_Text& text) {
    const bool wide = text.encoding == swf::kTextUtf16;
    if (text.data == nullptr || (!wide && text.encoding != swf::kTextNative)) {
        return 0;
    }
    int16_t ascent = 0, descent = 0;
    uint16_t leading = 0;
    DeviceModeFontMetrics(ascent, descent, leading);
    const std::size_t unit = wide ? 2 : 1;
    const uint8_t* bytes = static_cast<const uint8_t*>(text.data);
    const std::size_t size = std::size_t(text.length) * unit;
    int64_t total = 0;
    std::size_t start = 0;
    auto measure = [&](std::size_t end) {
        if (end > start) {
            const FI_Text run{bytes + start, text.encoding, uint32_t((end - start) / unit)};
            total += host.width(player_, format_.Font(), run);
        }
    };
    // Character by character: a native double-byte character's second byte
    // is never taken for a line break.
    for (std::size_t at = 0; at < size;) {
        uint16_t c = 0;
        std::size_t step = unit;
        if (wide) {
            // Copied bytewise, as the text's data need not be aligned for 16-bit reads.
            std::memcpy(&c, bytes + at, 2);
        } else {
            c = bytes[at];
            // The step has to be at least 1, or the loop would not end.
            step = swf::NativeCharacterBytes(player_->codePage, bytes + at, size - at);
        }
        if (c == u'\n' || c == u'\r') {
            measure(at);
            if (c == u'\n') {
                total += leading;
            }
            start = at + step;
        }
        at += step;
    }
    measure(size);
    return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int PlatformEDevice::DeviceModeTextOut(int32_t x, int32_t y, const char16_t* text, std::size_t length,
                                       const uint8_t colour[4]) {
    if (text == nullptr || colour == nullptr) {
        return 0;
    }
    uint8_t shown[4];
    Transformed(colour, shown);
    FI_Text* run = ECharToFI_TextConverter(player_, text, length);
    if (run == nullptr) {
        return 0;
    }
    const int answer = host.out(player_, format_.Font(), x, y, *run, shown, clip_);
    FI_Text_Delete(run);
    return answer;
}

void PlatformEDevice::Transformed(const uint8_t colour[4], uint8_t out[4]) const {
    // Colours are r, g, b, a; the transform's channels likewise.
    for (int i = 0; i < 4; ++i) {
        // A multiplier of 256 leaves a channel as it is. A channel of 200 with mul 128 and add 10
        // becomes 25600 >> 8 = 100, then 110.
        const int32_t v = ((int32_t(colour[i]) * colourTransform.mul[i]) >> 8) + colourTransform.add[i];
        out[i] = uint8_t(std::clamp(v, 0, 255));
    }
}

void PlatformEDevice::CalculateMetrics(int16_t& ascent, int16_t& descent, uint16_t& leading) {
    DeviceModeFontMetrics(ascent, descent, leading);
}

uint16_t PlatformEDevice::GetCharFmtSize() const { return fontHeight_; }

PlatformEDevice* PlatformEDevice::Platform() { return this; }

bool PlatformEDevice::GetPlatformFontChar(uint16_t /*code*/) const { return false; }

std::size_t PlatformEDevice::FindPlatformGlyphs(const char16_t* /*text*/, std::size_t count, uint16_t* glyphs) const {
    for (std::size_t i = 0; glyphs != nullptr && i < count; ++i) {
        glyphs[i] = 0xFFFF;
    }
    return 0;
}

bool TestFontIncluded(const swf::EditTextCharacter* text) {
    // Embedded font (use outlines) is bit 0 of the second flag byte, font
    // included (has font) bit 0 of the first.
    return text != nullptr && (text->flags & 0x0101) != 0;
}

int PlatformFontUtils::GetFontList(PlatformPlayer*, const char**, int) { return 0; }

ScriptThread* RichEditUtils::GetDefaultPlayer(ScriptThread* player) { return player; }

uint16_t RichEditUtils::GetDefaultFontTag(uint16_t tag) { return tag; }

void PlatformEDevice::SetCharFormat(const PlatformECharFormat& format, int32_t scale16, int size) {
    // Copying an equal format that has no font would drop the one already made, only for it to be
    // made again below.
    if (!(formatSet_ && format_.SameFormat(format) && format_.Font() != nullptr)) {
        format_ = format;
    }
    formatSet_ = true;
    // Adding 0x8000 rounds to the nearest unit: height 3 at scale 0x8000 (one half) is 1.5 and
    // gives 2. Widening first keeps INT32_MIN valid, and the product is at most 2^62.
    const int64_t scaled = (int64_t(std::llabs(format.height)) * std::llabs(int64_t(scale16)) + 0x8000) >> 16;
    fontHeight_ = uint16_t(scaled > 0xFFFF ? 0xFFFF : scaled);
    if (mode_ == 1 && format_.Font() == nullptr) {
        CreatePlatformFont(format_, size);
    }
}

void PlatformEDevice::CreatePlatformFont(PlatformECharFormat& format, int size) {
    if (format.HasRecord()) {
        return;  // made before (possibly none): reused
    }
    const swf::String& names = size > 5 ? format.secondFontName : format.fontName;
    void* font = nullptr;
    std::size_t start = 0;
    // "A,,B" tries A, skips the empty name, then tries B. Names are not trimmed, so a space after
    // a comma belongs to the name. The last name sets start to size + 1, which ends the loop.
    while (font == nullptr && start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == swf::String::npos) {
            end = names.size();
        }
        const swf::String name = names.substr(start, end - start);
        if (!name.empty()) {
            font = makeFont(player_, name.c_str(), format);
        }
        start = end + 1;
    }
    // Stored even when null, so the list is not walked again for this format or for later copies
    // of it.
    format.SetFont(font);
}

void PlatformEDevice::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]) {
    if (mode_ != 1 || tool_ == nullptr) {
        return;
    }
    if (y1 == y2) {
        if (y1 < clip_.yMin || y1 > clip_.yMax) {
            return;
        }
        // A line wholly outside the clip ends up reversed: 30..40 against a clip of 10..20 gives
        // from 30, to 20, which DrawHLine rejects.
        const int32_t from = std::max(std::min(x1, x2), clip_.xMin), to = std::min(std::max(x1, x2), clip_.xMax);
        tool_->DrawHLine(from, to, y1, colour);
    } else if (x1 == x2) {
        if (x1 < clip_.xMin || x1 > clip_.xMax) {
            return;
        }
        const int32_t from = std::max(std::min(y1, y2), clip_.yMin), to = std::min(std::max(y1, y2), clip_.yMax);
        tool_->DrawVLine(from, to, x1, colour);
    } else {
        tool_->DrawLine(x1, y1, x2, y2, colour);
    }
}

void PlatformEDevice::DeviceModeFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]) {
    if (mode_ != 1 || tool_ == nullptr) {
        return;
    }
    const int64_t xMin = std::max<int64_t>(std::min(x1, x2), clip_.xMin);
    const int64_t xMax = std::min<int64_t>(std::max(x1, x2), clip_.xMax);
    const int64_t yMin = std::max<int64_t>(std::min(y1, y2), clip_.yMin);
    const int64_t yMax = std::min<int64_t>(std::max(y1, y2), clip_.yMax);
    // Maxima are inclusive here but exclusive in FillRect, hence the + 1 below; an edge still at
    // INT32_MAX after clipping would overflow there, so nothing is filled. Corners 5 and 2 in an
    // open clip become 2 to 6, four columns.
    if (xMin > xMax || yMin > yMax || xMax >= INT32_MAX || yMax >= INT32_MAX) {
        return;
    }
    uint8_t shown[4];
    Transformed(colour, shown);
    tool_->FillRect(swf::Rect{int32_t(xMin), int32_t(xMax + 1), int32_t(yMin), int32_t(yMax + 1)}, shown);
}

void PlatformEDevice::DeviceModeFontMetrics(int16_t& ascent, int16_t& descent, uint16_t& leading) {
    // Zeros stand as the answer when the call-out writes nothing.
    ascent = 0;
    descent = 0;
    leading = 0;
    PC_SI_GetFontMetrics(player_, 0, &ascent, &descent, &leading);
}
