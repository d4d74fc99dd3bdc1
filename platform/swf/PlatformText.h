#pragma once
// Texts exchanged between the core and its host: FI_Text records in the
// player's preferred encoding (UTF-16 with creation flag 0x400, else 8-bit),
// the core's buffer behind an FI_ReturnString, URL encoding of texts and of
// a timeline's variables, and the number conversions of the platform layer.
// Script strings are UTF-8; the native 8-bit form goes through the host's
// conversion call-outs.
#include <cstddef>
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/SwfMemory.h"

class PlatformPlayer;
namespace swf::script {
class ScriptObject;
}

namespace swf {

enum TextEncoding : uint16_t { kTextNative = 1, kTextUtf16 = 2, kTextUtf8 = 3 };

// UTF-8 to UTF-16, zero-terminated (the terminator is not counted by callers).
Vector<char16_t> Utf16Of(void* context, const char* utf8, std::size_t length);
// The same written to out, which has room for length + 1 units (a 4-byte
// sequence gives 2 units, every shorter one 1); the units written, terminator included.
std::size_t Utf16Into(const char* utf8, std::size_t length, char16_t* out);
// UTF-16 (length units) to UTF-8.
String Utf8Of(void* context, const char16_t* text, std::size_t length);
// Units before the terminator, at most limit; 0 for null.
std::size_t Utf16Units(const char16_t* text, std::size_t limit = ~std::size_t(0));
// Bytes of the native character at bytes (remaining > 0): two for a lead
// byte of a double-byte code page (932, Shift-JIS: 0x81-0x9F, 0xE0-0xFC)
// with a byte after it, else one. Every other code page is single-byte.
std::size_t NativeCharacterBytes(int codePage, const uint8_t* bytes, std::size_t remaining);

}  // namespace swf

// A new text holding the UTF-8 text in the player's preferred encoding; null for null.
FI_Text* FI_Text_New(PlatformPlayer* player, const char* text);
// A copy with room for length + 1 characters; only encodings 1 and 2, else null.
FI_Text* FI_Text_Copy(void* context, const FI_Text* text);
void FI_Text_Delete(FI_Text* text);

// The core's side of an FI_ReturnString: the host sets the text through one of
// the two setters, the one of the encoding the buffer expects.
class ReturnString {
public:
    // expected: 1 (8-bit) or 2 (UTF-16); 0 takes the player's preferred encoding.
    ReturnString(PlatformPlayer* player, int expected = 0);
    ReturnString(const ReturnString&) = delete;
    ReturnString& operator=(const ReturnString&) = delete;

    FI_ReturnString* Record() { return &record_; }
    int Encoding() const { return encoding_; }  // -1 none yet, 3 8-bit, 5 UTF-16
    // The received text as UTF-8: UTF-16 converted, the native 8-bit text
    // through the host's conversion; empty when that fails.
    swf::String Utf8() const;
    // The received text in the native 8-bit form: as given, or UTF-16 through
    // the host's conversion; empty when that fails.
    swf::String CString() const;
    const swf::Vector<char16_t>& Wide() const { return wide_; }
    // Hand-overs: the caller owns the result and the buffer is left empty.
    // The text as received (encoding 1 or 2; empty in the expected one when
    // nothing came), FI_Text_Delete; null when memory runs out.
    FI_Text* RetainString();
    // The text as the core keeps it for the movie version: UTF-8 from
    // version 6, native 8-bit before.
    swf::String RetainUTF8OrCString(int version = 8);

private:
    static int SetCString(FI_ReturnString* self, const char* text);
    void Clear();
    static int SetUTF16String(FI_ReturnString* self, const char16_t* text);

    FI_ReturnString record_;  // first: the setters find the object through it
    PlatformPlayer* player_;
    int expected_;
    int encoding_ = -1;
    swf::String narrow_;
    swf::Vector<char16_t> wide_;  // without terminator
};

// ASCII letters and digits copied, a space as "+" when asked, every other
// byte "%" and two upper-case hexadecimal digits. From version 6 with the
// code page in use the text is first converted to the native 8-bit form.
void UrlEncode(swf::String& out, PlatformPlayer* player, const char* text, int version, bool spaceAsPlus,
               bool useCodePage);
// Appends name=value pairs of the object's own members (names starting with
// "$" skipped), each part URL-encoded with spaces as "+": "?" before the first
// pair when out holds none of "?", "=", "&" (nothing with noQuestionMark),
// "&" when it holds one; "&" between pairs.
void EncodeVariables(swf::String& out, PlatformPlayer* player, swf::script::ScriptObject* variables, int version,
                     bool noQuestionMark);

// A 64-bit integer as the platform layer keeps it: low word first.
struct LargeInteger {
    uint32_t low;
    int32_t high;
    int64_t Value() const { return int64_t(uint64_t(uint32_t(high)) << 32 | low); }
};
// Truncation toward zero; NaN and magnitudes below 1 give 0, magnitudes from
// 2^47 (infinities too) saturate to the largest or the most negative value.
LargeInteger DoubleTypeToLargeInteger(double value);

// A host's text as UTF-8: UTF-16 converted, UTF-8 as given, native 8-bit
// through the host's conversion; false for another encoding or a failed
// conversion.
bool TextToUtf8(PlatformPlayer* player, const FI_Text& text, swf::String& out);
// A UTF-8 text as the record a call-out takes, in the player's preferred
// encoding; the record points into storage, which must outlive it.
FI_Text TextForHost(PlatformPlayer* player, const char* utf8, swf::Vector<char16_t>& storage);

// fscommand2's "escape": ASCII letters and digits copied, every other byte
// "%" and two upper-case hexadecimal digits.
swf::String EscapeString(void* context, const char* text);
// "unescape": "%" and two hexadecimal digits of either case become that byte;
// any other "%" is copied.
swf::String UnescapeString(void* context, const char* text);

// Dates from the host's time call-outs (the middleware offers none, so they
// read 0): milliseconds since the epoch; 0 when a call-out does not answer 1.
double FlashGetUTCDate(PlatformPlayer* player);
double FlashGetLocalDate(PlatformPlayer* player);
// NaN stays NaN; an infinite value, a failed call-out or an infinite answer gives 0.
double UTCToLocal(PlatformPlayer* player, double value);
double LocalToUTC(PlatformPlayer* player, double value);

// A new text in encoding to: UTF-16 and UTF-8 convert directly; the native
// 8-bit form goes through the host's conversion (via UTF-16). Null for the
// same encoding or an unknown one, and when the host's conversion fails.
FI_Text* ConvertString(PlatformPlayer* player, const FI_Text& text, uint16_t to);
// A run of the core's 16-bit characters as a new text in the player's
// preferred encoding; null for null characters or a failed conversion.
FI_Text* ECharToFI_TextConverter(PlatformPlayer* player, const char16_t* characters, std::size_t count);
// The byte at the index as a signed 8-bit value; NaN outside the string.
double FlashStringCharCodeAt(const char* string, double index);
// The player of that index: an instance has one player, itself.
PlatformPlayer* PlayerSelection(PlatformPlayer* player, int index);
// A date (date true) or a time of day formatted by the host into out; the
// host's answer (the middleware formats none: -1).
int FlashGetLocaleDateTimeStr(PlatformPlayer* player, double value, int size, FI_ReturnString* out, bool date);

// Native 8-bit to UTF-8 and back through the host; empty when it fails.
swf::String PlatformUTF8FromMBCS(PlatformPlayer* player, const char* text);
swf::String CreateMBCSFromUTF8(PlatformPlayer* player, const char* text);
