/*
 * Moves text between the UTF-8 that scripts use and the forms a host takes, URL-encodes text and
 * variables, and converts numbers and dates. UTF-8 and UTF-16 are converted right here, while the
 * native 8-bit form is reached through the host's call-outs, which exchange it for UTF-16. Such a
 * call-out writes its result into a ReturnString through Record(), and the caller then takes it
 * out as an FI_Text or a string. Flag 0x400 of the player chooses UTF-16 over the native form. The
 * functions that build an FI_Text catch std::bad_alloc and answer null, so callers have one
 * failure value to test.
 */
#include "platform/swf/PlatformText.h"

#include <cmath>
#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/ScriptObject.h"

namespace swf {

// Gathers each character from its lead byte and the continuation bytes after it, six bits at a
// time. The bytes E2 82 AC start as c = 2, become 0x82 and then 0x20AC, which is written as one
// unit.
std::size_t Utf16Into(const char* utf8, std::size_t length, char16_t* out) {
    char16_t* const start = out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    // A null text counts as length zero, so the result is just the terminator.
    const uint8_t* end = p + (utf8 != nullptr ? length : 0);
    while (p < end) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        // Stopping at the first byte that is not a continuation keeps a cut-off sequence from
        // swallowing the next character or reading past end.
        for (; more > 0 && p < end && (*p & 0xC0) == 0x80; --more) {
            c = c << 6 | (*p++ & 0x3F);
        }
        if (c >= 0x10000) {
            // Code points from 0x10000 need a surrogate pair. U+1F600 leaves 0xF600, whose top
            // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            *out++ = char16_t(0xD800 | (c >> 10));
            *out++ = char16_t(0xDC00 | (c & 0x3FF));
        } else {
            *out++ = char16_t(c);
        }
    }
    *out++ = 0;
    return std::size_t(out - start);
}

Vector<char16_t> Utf16Of(void* context, const char* utf8, std::size_t length) {
    Vector<char16_t> out{Allocator<char16_t>(context)};
    // One unit per byte plus the terminator is the largest result possible, so the buffer is sized
    // for that first and then cut to the count really written.
    out.resize((utf8 != nullptr ? length : 0) + 1);
    out.resize(Utf16Into(utf8, length, out.data()));
    return out;
}

String Utf8Of(void* context, const char16_t* text, std::size_t length) {
    String out{Allocator<char>(context)};
    for (std::size_t i = 0; text != nullptr && i < length; ++i) {
        uint32_t c = text[i];
        // A high surrogate is joined only with a low one that still lies within length. A lone
        // surrogate falls through to the three-byte form, so 0xD83D by itself becomes ED A0 BD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // The pre-increment consumes the low half as well. D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t Utf16Units(const char16_t* text, std::size_t limit) {
    std::size_t n = 0;
    // The limit is tested before the unit is read, so nothing at or past it is touched.
    while (text != nullptr && n < limit && text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace swf

namespace {

// A text record and its buffer in one block: characters follow the record.
FI_Text* MakeText(void* context, uint16_t encoding, const void* data, std::size_t length) {
    const std::size_t unit = encoding == swf::kTextUtf16 ? 2 : 1;
    // The extra unit holds the zero terminator: three UTF-16 characters take the record plus 8
    // bytes. As record and characters share the block, a single Free releases both.
    auto* text = static_cast<FI_Text*>(swf::Allocate(context, sizeof(FI_Text) + (length + 1) * unit));
    uint8_t* buffer = reinterpret_cast<uint8_t*>(text + 1);
    // memcpy must not be given a null pointer even for zero bytes, and an empty text may come with
    // null data.
    if (length != 0) {
        std::memcpy(buffer, data, length * unit);
    }
    std::memset(buffer + length * unit, 0, unit);
    text->data = buffer;
    text->encoding = encoding;
    // Counts characters of the encoding's unit size, not bytes, and leaves out the terminator.
    text->length = uint32_t(length);
    return text;
}

}  // namespace

FI_Text* FI_Text_New(PlatformPlayer* player, const char* text) {
    if (player == nullptr || text == nullptr) {
        return nullptr;
    }
    void* context = player->Context();
    try {
        // Both outcomes start from UTF-16: it is either the wanted form already or the input of
        // the host's conversion.
        const swf::Vector<char16_t> wide = swf::Utf16Of(context, text, std::strlen(text));
        if ((player->Flags() & 0x400) != 0) {
            // The vector's size includes its terminator, which is taken off here because MakeText
            // adds its own.
            return MakeText(context, swf::kTextUtf16, wide.data(), wide.size() - 1);
        }
        ReturnString narrow(player, swf::kTextNative);
        if (PC_SI_ConvertUTF16StringToCString(player, wide.data(), narrow.Record()) == 0) {
            return nullptr;
        }
        // RetainString does its own allocation check and returns null when that fails.
        return narrow.RetainString();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FI_Text* FI_Text_Copy(void* context, const FI_Text* text) {
    // Null data is accepted with length zero and gives an empty text; with any other length there
    // would be nothing to copy.
    if (text == nullptr || (text->encoding != swf::kTextNative && text->encoding != swf::kTextUtf16) ||
        (text->data == nullptr && text->length != 0)) {
        return nullptr;
    }
    try {
        return MakeText(context, text->encoding, text->data, text->length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FI_Text_Delete(FI_Text* text) { swf::Free(text); }

// The record carries this as its user pointer, so the object must stay alive and in place while a
// host may still call the setters. The expected encoding is settled here once, so both setters
// test the same fixed value.
ReturnString::ReturnString(PlatformPlayer* player, int expected)
    : record_{SetCString, SetUTF16String, this},
      player_(player),
      expected_(expected != 0 ? expected : (player->Flags() & 0x400) != 0 ? swf::kTextUtf16 : swf::kTextNative),
      narrow_(swf::Allocator<char>(player->Context())),
      wide_(swf::Allocator<char16_t>(player->Context())) {}

// Runs as a plain callback and finds its object through user. The answer 0 tells the host that the
// text was not taken, be it null, in the wrong encoding or too large for memory.
int ReturnString::SetCString(FI_ReturnString* self, const char* text) {
    auto* r = static_cast<ReturnString*>(self->user);
    if (text == nullptr || r->expected_ != swf::kTextNative) {
        return 0;
    }
    try {
        // Appends, so a host may deliver a text in several calls and the pieces join in order.
        r->narrow_.append(text);
        r->encoding_ = 3;
        return 1;
    } catch (const std::bad_alloc&) {
        r->narrow_ = swf::String(swf::Allocator<char>(r->player_->Context()));
        return 0;
    }
}

int ReturnString::SetUTF16String(FI_ReturnString* self, const char16_t* text) {
    auto* r = static_cast<ReturnString*>(self->user);
    if (text == nullptr || r->expected_ != swf::kTextUtf16) {
        return 0;
    }
    try {
        // Only the units before the terminator are stored, which lets a further call continue the
        // text without a zero in the middle.
        r->wide_.insert(r->wide_.end(), text, text + swf::Utf16Units(text));
        r->encoding_ = 5;
        return 1;
    } catch (const std::bad_alloc&) {
        r->wide_ = swf::Vector<char16_t>(swf::Allocator<char16_t>(r->player_->Context()));
        return 0;
    }
}

// For native text this goes through TextToUtf8, which uses a second ReturnString that accepts
// UTF-16 only. Its own Utf8() therefore never comes back to the native branch, and the recursion
// ends after one step.
swf::String ReturnString::Utf8() const {
    if (encoding_ == 5) {
        return swf::Utf8Of(player_->Context(), wide_.data(), wide_.size());
    }
    swf::String out{swf::Allocator<char>(player_->Context())};
    if (encoding_ == 3 && !narrow_.empty()) {
        // Borrows the bytes of narrow_ for the length of the call; nothing here is to be freed.
        const FI_Text native{narrow_.data(), swf::kTextNative, uint32_t(narrow_.size())};
        if (!TextToUtf8(player_, native, out)) {
            out.clear();
        }
    }
    return out;
}

swf::String ReturnString::CString() const {
    if (encoding_ != 5) {
        return narrow_;
    }
    // The call-out receives only a pointer, so it needs a terminated copy of wide_.
    swf::Vector<char16_t> terminated(wide_);
    terminated.push_back(0);
    ReturnString narrow(player_, swf::kTextNative);
    if (PC_SI_ConvertUTF16StringToCString(player_, terminated.data(), narrow.Record()) == 0) {
        return swf::String(swf::Allocator<char>(player_->Context()));
    }
    // The inner buffer accepts native text only, so this call returns its narrow_ directly and
    // goes no deeper.
    return narrow.CString();
}

// Puts the buffer back into the state it had after construction, expected encoding included, so it
// can receive another text.
void ReturnString::Clear() {
    narrow_ = swf::String(swf::Allocator<char>(player_->Context()));
    wide_ = swf::Vector<char16_t>(swf::Allocator<char16_t>(player_->Context()));
    encoding_ = -1;
}

FI_Text* ReturnString::RetainString() {
    FI_Text* out = nullptr;
    try {
        // When no setter succeeded, the expected encoding decides the form, so the caller still
        // gets an empty text rather than null.
        if (encoding_ == 5 || (encoding_ == -1 && expected_ == swf::kTextUtf16)) {
            out = MakeText(player_->Context(), swf::kTextUtf16, wide_.data(), wide_.size());
        } else {
            out = MakeText(player_->Context(), swf::kTextNative, narrow_.data(), narrow_.size());
        }
    } catch (const std::bad_alloc&) {
        out = nullptr;
    }
    // Runs after a failed allocation too: the received text is given up either way.
    Clear();
    return out;
}

swf::String ReturnString::RetainUTF8OrCString(int version) {
    // The text must be read before Clear() wipes it. Version 7 takes the UTF-8 route, version 5
    // the native one.
    swf::String out = version >= 6 ? Utf8() : CString();
    Clear();
    return out;
}

void UrlEncode(swf::String& out, PlatformPlayer* player, const char* text, int version, bool spaceAsPlus,
               bool useCodePage) {
    if (text == nullptr) {
        return;
    }
    // Declared outside the branch because text may point into it during the loop below.
    swf::String converted{swf::Allocator<char>(player->Context())};
    if (version >= 6 && useCodePage) {
        const swf::Vector<char16_t> wide = swf::Utf16Of(player->Context(), text, std::strlen(text));
        ReturnString narrow(player, swf::kTextNative);
        // If the host cannot convert, text still points at the original bytes, and those are
        // encoded instead.
        if (PC_SI_ConvertUTF16StringToCString(player, wide.data(), narrow.Record()) != 0) {
            converted = narrow.CString();
            text = converted.c_str();
        }
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) {
        // The unsigned type keeps c >> 4 within 0 to 15, a valid index into kHex. The byte 0xE9
        // becomes %E9.
        const uint8_t c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

void EncodeVariables(swf::String& out, PlatformPlayer* player, swf::script::ScriptObject* variables, int version,
                     bool noQuestionMark) {
    if (variables == nullptr) {
        return;
    }
    bool first = true;
    for (const swf::script::Member& m : variables->members) {
        if (m.name.empty() || m.name[0] == '$') {
            continue;
        }
        if (first) {
            // Looks only at what out held before any pair was added. With x=1, "a.swf" becomes
            // "a.swf?x=1", while "a.swf?b=2" becomes "a.swf?b=2&x=1".
            if (out.find_first_of("?=&") != swf::String::npos) {
                out += '&';
            } else if (!noQuestionMark) {
                out += '?';
            }
            // Cleared only once a pair is being written, so skipped members leave no stray
            // separator.
            first = false;
        } else {
            out += '&';
        }
        // Names and values are encoded separately, which keeps their own "=" and "&" apart from
        // the separators. The name "a b" with the value "1&2" gives a+b=1%262.
        UrlEncode(out, player, m.name.c_str(), version, true, false);
        out += '=';
        const swf::String value = m.value.ToString();
        UrlEncode(out, player, value.c_str(), version, true, false);
    }
}

LargeInteger DoubleTypeToLargeInteger(double value) {
    constexpr double kLimit = 140737488355328.0;  // 2^47
    int64_t n = 0;
    // NaN has to be caught first: it fails the range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value) || std::fabs(value) < 1) {
        n = 0;
    } else if (value >= kLimit) {
        n = INT64_MAX;
    } else if (value <= -kLimit) {
        n = INT64_MIN;
    } else {
        n = int64_t(value);  // truncates toward zero
    }
    // Splitting the unsigned pattern keeps the sign in the high word. For -5 the low word is
    // 0xFFFFFFFB and the high word -1, and Value() joins them to -5 again.
    const uint64_t bits = uint64_t(n);
    return LargeInteger{uint32_t(bits), int32_t(uint32_t(bits >> 32))};
}

bool TextToUtf8(PlatformPlayer* player, const FI_Text& text, swf::String& out) {
    if (text.data == nullptr && text.length != 0) {
        return false;
    }
    switch (text.encoding) {
        case swf::kTextUtf16:
            out = swf::Utf8Of(player->Context(), static_cast<const char16_t*>(text.data), text.length);
            return true;
        case swf::kTextUtf8:
            out.assign(static_cast<const char*>(text.data), text.length);
            return true;
        case swf::kTextNative: {
            // The copy supplies a terminator, as the call-out gets no length and the record's data
            // need not end in zero.
            swf::String bytes(static_cast<const char*>(text.data), text.length, swf::Allocator<char>(player->Context()));
            ReturnString wide(player, swf::kTextUtf16);
            if (PC_SI_ConvertCStringToUTF16String(player, bytes.c_str(), wide.Record()) == 0) {
                return false;
            }
            out = wide.Utf8();
            return true;
        }
        default:
            return false;
    }
}

// Allocates nothing for the caller to free. Without flag 0x400 the record points at utf8 itself
// and storage stays untouched, so that string has to outlive the record too.
FI_Text TextForHost(PlatformPlayer* player, const char* utf8, swf::Vector<char16_t>& storage) {
    if ((player->Flags() & 0x400) == 0) {
        return FI_Text{utf8, swf::kTextNative, uint32_t(std::strlen(utf8))};
    }
    storage = swf::Utf16Of(player->Context(), utf8, std::strlen(utf8));
    return FI_Text{storage.data(), swf::kTextUtf16, uint32_t(storage.size() - 1)};
}

double FlashGetUTCDate(PlatformPlayer* player) {
    double now = 0;
    return PC_SI_GetUTCTimeStamp(player, &now) == 1 ? now : 0;
}

double FlashGetLocalDate(PlatformPlayer* player) {
    double utc = 0, local = 0;
    // The second call-out is asked only when the first has delivered a time to convert.
    if (PC_SI_GetUTCTimeStamp(player, &utc) != 1 || PC_SI_ConvertUTCToLocalTime(player, utc, &local) != 1) {
        return 0;
    }
    return local;
}

namespace {

// Shared by both directions; toLocal picks the call-out.
double Convert(PlatformPlayer* player, double value, bool toLocal) {
    if (std::isnan(value)) {
        return value;
    }
    // Must come before the integer conversion, which would turn an infinity into a huge but finite
    // number.
    if (std::isinf(value)) {
        return 0;
    }
    // The host gets whole milliseconds: 1234.9 is passed as 1234, and 0.5 as 0.
    const double whole = double(DoubleTypeToLargeInteger(value).Value());
    double out = 0;
    const int answer = toLocal ? PC_SI_ConvertUTCToLocalTime(player, whole, &out)
                               : PC_SI_ConvertLocalToUTCTime(player, whole, &out);
    return answer == 1 && std::isfinite(out) ? out : 0;
}

}  // namespace

double UTCToLocal(PlatformPlayer* player, double value) { return Convert(player, value, true); }
double LocalToUTC(PlatformPlayer* player, double value) { return Convert(player, value, false); }

// Every conversion passes through UTF-8, and for a native target on through UTF-16. Since equal
// encodings are refused, source and target are never both native, so one call needs the host's
// conversion at most once.
FI_Text* ConvertString(PlatformPlayer* player, const FI_Text& text, uint16_t to) {
    const uint16_t from = text.encoding;
    const bool known = [](uint16_t e) { return e == swf::kTextNative || e == swf::kTextUtf16 || e == swf::kTextUtf8; }(from) &&
                       (to == swf::kTextNative || to == swf::kTextUtf16 || to == swf::kTextUtf8);
    if (!known || from == to || (text.data == nullptr && text.length != 0)) {
        return nullptr;
    }
    void* context = player->Context();
    try {
        swf::String utf8{swf::Allocator<char>(context)};
        if (!TextToUtf8(player, text, utf8)) {
            return nullptr;
        }
        if (to == swf::kTextUtf8) {
            return MakeText(context, swf::kTextUtf8, utf8.data(), utf8.size());
        }
        const swf::Vector<char16_t> wide = swf::Utf16Of(context, utf8.data(), utf8.size());
        if (to == swf::kTextUtf16) {
            return MakeText(context, swf::kTextUtf16, wide.data(), wide.size() - 1);
        }
        ReturnString narrow(player, swf::kTextNative);
        if (PC_SI_ConvertUTF16StringToCString(player, wide.data(), narrow.Record()) == 0) {
            return nullptr;
        }
        return narrow.RetainString();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

swf::String PlatformUTF8FromMBCS(PlatformPlayer* player, const char* text) {
    swf::String out{swf::Allocator<char>(player->Context())};
    if (text == nullptr || *text == 0) {
        return out;
    }
    // A record on the stack that borrows text; the result is written to out.
    const FI_Text native{text, swf::kTextNative, uint32_t(std::strlen(text))};
    if (!TextToUtf8(player, native, out)) {
        out.clear();
    }
    return out;
}

swf::String CreateMBCSFromUTF8(PlatformPlayer* player, const char* text) {
    swf::String out{swf::Allocator<char>(player->Context())};
    if (text == nullptr || *text == 0) {
        return out;
    }
    const FI_Text utf8{text, swf::kTextUtf8, uint32_t(std::strlen(text))};
    FI_Text* native = ConvertString(player, utf8, swf::kTextNative);
    if (native != nullptr) {
        // The converted text is a block of its own, so its bytes are copied before it is released.
        out.assign(static_cast<const char*>(native->data), native->length);
        FI_Text_Delete(native);
    }
    return out;
}

std::size_t swf::NativeCharacterBytes(int codePage, const uint8_t* bytes, std::size_t remaining) {
    // A lead byte at the very end counts as one byte, so a caller stepping by the result does not
    // run past the text. In code page 932 the bytes 83 41 give 2, while B1 lies between the lead
    // ranges and gives 1.
    if (codePage == 932 && remaining > 1) {
        const uint8_t lead = bytes[0];
        if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) {
            return 2;
        }
    }
    return 1;
}

FI_Text* ECharToFI_TextConverter(PlatformPlayer* player, const char16_t* characters, std::size_t count) {
    // The count is checked against 32 bits because the record's length field is that wide.
    if (player == nullptr || (characters == nullptr && count != 0) || count > UINT32_MAX) {
        return nullptr;
    }
    // Only borrows the characters; both paths below build a new block from them.
    const FI_Text wide{characters, swf::kTextUtf16, uint32_t(count)};
    if ((player->Flags() & 0x400) != 0) {
        return FI_Text_Copy(player->Context(), &wide);
    }
    return ConvertString(player, wide, swf::kTextNative);
}

double FlashStringCharCodeAt(const char* string, double index) {
    // Written as a negation so that a NaN index is caught too, which index < 0 would let through.
    if (string == nullptr || !(index >= 0) || index >= double(std::strlen(string))) {
        return std::nan("");
    }
    // A fractional index is cut, so 1.7 reads byte 1. The byte 0xE9 comes back as -23.
    return double(int8_t(string[std::size_t(index)]));
}

PlatformPlayer* PlayerSelection(PlatformPlayer* player, int /*index*/) { return player; }

int FlashGetLocaleDateTimeStr(PlatformPlayer* player, double value, int size, FI_ReturnString* out, bool date) {
    return date ? PC_SI_FormatDate(player, value, size, out) : PC_SI_FormatTimeOfDay(player, value, size, out);
}
