// Texts the host returns (the core's ReturnString: UTF-8 and native forms,
// hand-overs) and device fonts in device mode (fonts made when a format is
// set, fills in the transformed colour).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/PlatformEDevice.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SICallouts.h"
#include "tests/platform/swf/SwfSession.h"

namespace {

using swftest::Session;

// A host whose native 8-bit form is Latin-1 (others become '?').
SI_CalloutTable LatinConversions(const SI_CalloutTable& base) {
    // Starts from a full copy, so that just the two conversions are replaced and the other
    // call-outs still reach the recording host. The lambdas capture nothing, which lets them serve
    // as plain function pointers.
    SI_CalloutTable latin = base;
    latin.SI_ConvertCStringToUTF16String = [](PC_Object*, const char* text, FI_ReturnString* out) {
        std::u16string wide;
        for (const char* p = text; *p != 0; ++p) {
            // The step through uint8_t matters where char is signed: 0xE9 would otherwise widen to
            // 0xFFE9 and not to 0x00E9.
            wide += char16_t(uint8_t(*p));
        }
        return out->setUTF16String(out, wide.c_str());
    };
    latin.SI_ConvertUTF16StringToCString = [](PC_Object*, const char16_t* text, FI_ReturnString* out) {
        std::string narrow;
        for (const char16_t* p = text; *p != 0; ++p) {
            // Works unit by unit: 0xE9 stays one byte, while a surrogate pair, both halves being
            // above 0xFF, turns into two question marks.
            narrow += char(*p < 0x100 ? *p : '?');
        }
        return out->setCString(out, narrow.c_str());
    };
    return latin;
}

// Installs the Latin-1 table for the lifetime of a session. The base is built first, so
// host.Table() exists when table is copied from it. The destructor body runs before the base's, so
// the core is destroyed under the host's own table and not under a pointer to a member that is
// going away.
struct LatinSession : Session {
    SI_CalloutTable table;
    explicit LatinSession(uint32_t flags) : Session(flags), table(LatinConversions(host.Table())) {
        SI_SetCalloutTable(&table);
    }
    ~LatinSession() { SI_SetCalloutTable(&host.Table()); }
};

// Copies by length, so a text with a zero byte inside would compare in full.
std::string AsStd(const swf::String& s) { return std::string(s.data(), s.size()); }

// "été" in the three forms, worked out by hand.
const char kEteNative[] = "\xE9t\xE9";
// 0xE9 needs two bytes in UTF-8: 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | (0xE9 & 0x3F) is 0xA9. The
// letter t is no hex digit, so it ends the escape before it.
const char kEteUtf8[] = "\xC3\xA9t\xC3\xA9";
const char16_t kEteWide[] = {0xE9, 't', 0xE9, 0};

// Reading through Utf8 and CString leaves the text in place, in either form and repeatedly;
// RetainUTF8OrCString takes it away. That is why the hand-over comes last and the object reads as
// empty afterwards.
TEST(SwfReturnStringTest, EightBitAnswersAreNativeAndConvertedToUtf8) {
    LatinSession s(0x111);  // no 0x400: 8-bit texts preferred
    ReturnString r(s.core->player);
    ASSERT_EQ(r.Record()->setCString(r.Record(), kEteNative), 1);
    EXPECT_EQ(r.Encoding(), 3);
    EXPECT_EQ(AsStd(r.Utf8()), kEteUtf8);
    EXPECT_EQ(AsStd(r.CString()), kEteNative);
    EXPECT_EQ(AsStd(r.RetainUTF8OrCString(5)), kEteNative);  // before version 6 the core keeps native texts
    EXPECT_EQ(r.Encoding(), -1) << "handed over";
    EXPECT_EQ(AsStd(r.Utf8()), "");
}

// The same class fed from the UTF-16 side. With version 8 the retained form is UTF-8, where the
// test above gets native bytes for version 5.
TEST(SwfReturnStringTest, Utf16AnswersGiveTheirNativeForm) {
    LatinSession s(0x511);
    ReturnString r(s.core->player);
    ASSERT_EQ(r.Record()->setUTF16String(r.Record(), kEteWide), 1);
    EXPECT_EQ(AsStd(r.Utf8()), kEteUtf8);
    EXPECT_EQ(AsStd(r.CString()), kEteNative);
    EXPECT_EQ(AsStd(r.RetainUTF8OrCString(8)), kEteUtf8);
    EXPECT_EQ(r.Wide().size(), 0u) << "handed over";
}

// Each text obtained from RetainString belongs to the caller and is released with FI_Text_Delete.
// The length counts units of the encoding without the terminator, so the three wide characters
// give 3 and not 6. A second call on the emptied object still answers a real, empty text and not
// null.
TEST(SwfReturnStringTest, RetainStringHandsTheTextOverInItsEncoding) {
    LatinSession s(0x511);
    ReturnString wide(s.core->player);
    ASSERT_EQ(wide.Record()->setUTF16String(wide.Record(), kEteWide), 1);
    FI_Text* text = wide.RetainString();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, 2);
    EXPECT_EQ(text->length, 3u);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(text->data)), kEteWide);  // terminated
    FI_Text_Delete(text);
    EXPECT_EQ(wide.Encoding(), -1);
    // Nothing received: an empty text in the expected encoding.
    FI_Text* none = wide.RetainString();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->encoding, 2);
    EXPECT_EQ(none->length, 0u);
    FI_Text_Delete(none);

    // Built with expected encoding 1 in a session that otherwise leads to 2, and filled with
    // native bytes, which come back unconverted.
    ReturnString narrow(s.core->player, 1);
    ASSERT_EQ(narrow.Record()->setCString(narrow.Record(), kEteNative), 1);
    text = narrow.RetainString();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(text->data), text->length), kEteNative);
    FI_Text_Delete(text);
}

// Covers both directions, native to UTF-8 and UTF-16 to native, with a plain Session, since
// LatinSession would supply working conversions.
TEST(SwfReturnStringTest, FailedHostConversionsGiveEmptyTexts) {
    Session s(0x111);  // the recording host converts nothing
    ReturnString r(s.core->player);
    ASSERT_EQ(r.Record()->setCString(r.Record(), "abc"), 1);
    EXPECT_EQ(AsStd(r.Utf8()), "") << "never the native bytes taken for UTF-8";
    ReturnString w(s.core->player, 2);
    ASSERT_EQ(w.Record()->setUTF16String(w.Record(), u"abc"), 1);
    EXPECT_EQ(AsStd(w.CString()), "");
}

// The port's own users of a host's native answer keep its bytes.
TEST(SwfReturnStringTest, NativeTextsMadeForTheHostStayNative) {
    LatinSession s(0x111);
    FI_Text* text = FI_Text_New(s.core->player, kEteUtf8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(text->data), text->length), kEteNative);
    FI_Text_Delete(text);
    swf::String encoded{swf::Allocator<char>(s.core->player->Context())};
    // The escapes show which bytes were encoded: the native form gives one %E9 for each accented
    // letter, where UTF-8 bytes would have given %C3%A9.
    UrlEncode(encoded, s.core->player, kEteUtf8, 8, false, true);
    EXPECT_EQ(AsStd(encoded), "%E9t%E9");
}

// Names asked of MakeEveryFont, in order. Being global, the list is cleared by the test before it
// counts.
std::vector<std::string> g_madeFonts;
int g_hostFont = 0;

// Stands in for the host's font maker: it notes the requested name and answers the address of a
// dummy int. The tests compare that address and read nothing through it.
void* MakeEveryFont(PlatformPlayer*, const char* name, const PlatformECharFormat&) {
    g_madeFonts.push_back(name);
    return &g_hostFont;
}

// Follows one device through the cases that decide whether a font is made: outside device mode,
// first format in device mode, the same format again, then a different one. The order matters,
// because each count builds on the fonts recorded before.
TEST(SwfDeviceFontTest, DeviceModeSetCharFormatMakesTheHostFont) {
    Session s;
    PlatformEDevice device(s.core->player);
    device.makeFont = MakeEveryFont;
    PlatformECharFormat format(s.core->player);
    format.fontName.assign("small");
    format.secondFontName.assign("large");
    format.height = 240;
    g_madeFonts.clear();
    device.SetCharFormat(format, 0x10000, 6);
    EXPECT_TRUE(g_madeFonts.empty()) << "outside device mode no host font is made";
    EXPECT_EQ(device.CurrentFormat().Font(), nullptr);

    device.SetMode(1);
    device.SetCharFormat(format, 0x10000, 6);
    EXPECT_EQ(g_madeFonts, std::vector<std::string>{"large"});  // above size 5 the second name
    EXPECT_EQ(device.CurrentFormat().Font(), &g_hostFont);
    EXPECT_EQ(format.Font(), nullptr) << "the device's own copy holds it";
    // The passed format still has no font while the device's copy has one, so this also shows that
    // the missing font does not make the two unequal.
    device.SetCharFormat(format, 0x10000, 6);
    EXPECT_EQ(g_madeFonts.size(), 1u) << "an equal format with a font is kept";

    PlatformECharFormat other(s.core->player);
    other.fontName.assign("small");
    other.height = 100;
    // Size 2 is not above 5, so the first name is asked for; the second name was left unset here.
    device.SetCharFormat(other, 0x10000, 2);
    EXPECT_EQ(g_madeFonts, (std::vector<std::string>{"large", "small"}));
}

// The multiplier counts 256 as one and the addend is applied after it: red 200 * 128 / 256 = 100,
// blue 20 + 300 = 320 held at 255, alpha 255 - 55 = 200. Green has no change set and stays 10.
TEST(SwfDeviceFontTest, DeviceModeFillsInTheTransformedColour) {
    Session s;
    uint32_t pixels[4 * 4] = {};
    PlatformBitBuffer buffer(s.core->player, pixels, 0, 4, 4, 4 * 4, 0);
    PlatformEDevice device(s.core->player);
    device.SetMode(1);
    device.PlatformLock(&buffer);
    device.colourTransform.mul[0] = 128;  // red halved
    device.colourTransform.add[2] = 300;  // blue beyond 255: clamped
    device.colourTransform.add[3] = -55;  // alpha lowered
    const uint8_t colour[4] = {200, 10, 20, 255};
    // One pixel at column 1, row 1, which is index 1 * 4 + 1 = 5 in the array; pixel 0 is checked
    // below to be untouched.
    device.DeviceModeFillRect(1, 1, 1, 1, colour);
    // r 100, g 10, b 255, a 200 packed as b0 << 24 | b3 << 16 | b2 << 8 | b1.
    EXPECT_EQ(pixels[1 * 4 + 1], 0x64C8FF0Au);
    EXPECT_EQ(pixels[0], 0u);
    device.PlatformUnlock();
}

}  // namespace

// A font's codes in its own order, one of them twice: each code finds its
// first glyph, through the index and without it alike.
TEST(SwfFontGlyphTest, EachCodeFindsItsFirstGlyph) {
    swf::RecordingHost host;
    swf::FontCharacter font(1, nullptr);
    // 0xFFFF is the answer for a missing glyph. Zero cannot serve, as it is the index of the first
    // glyph.
    EXPECT_EQ(font.Glyph(65), 0xFFFF);  // no glyphs
    // Deliberately unsorted, with 66 at positions 1 and 4 and both ends of the 16-bit range. An
    // index that sorts by code has to keep the lower position for equal codes.
    for (const uint16_t code : {uint16_t(0x263A), uint16_t(66), uint16_t(65), uint16_t(0), uint16_t(66),
                                uint16_t(0xFFFF)}) {
        font.codes.push_back(code);
    }
    // The misses lie just below, just above and between stored codes. 0xFFFF as a code is a real
    // entry at 5, not to be confused with the same number used as an answer.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x263A, 0}, {66, 1}, {65, 2}, {0, 3}, {0xFFFF, 5}, {67, 0xFFFF}, {64, 0xFFFF}, {0xFFFE, 0xFFFF}};
    // The pass without the index must come first, since IndexCodes changes the font that both
    // passes share.
    for (const bool indexed : {false, true}) {
        if (indexed) {
            font.IndexCodes();
        }
        for (const auto& [code, glyph] : expected) {
            EXPECT_EQ(font.Glyph(code), glyph) << "code " << code << (indexed ? " indexed" : "");
        }
    }
}
