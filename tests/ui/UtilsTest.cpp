// Text conversions between UTF-8 and 16-bit units, the Japanese font
// redirection and the wide string.
#include "ui/Utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/WString.h"

using CVesk::Utils;

namespace {

std::u16string UtilsToWide(const char* utf8) {
    std::unique_ptr<char16_t[]> wide(Utils::ConvertUTF8ToWChar(utf8));
    return std::u16string(wide.get());
}

std::string UtilsToUtf8(const char16_t* wide) { return std::string(Utils::ConvertWCharToUTF8(wide).c_str()); }

}  // namespace

TEST(UtilsTest, WideToUtf8KnownBytes) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    };
    const Case cases[] = {
        {u"A", "A"},
        {std::u16string(1, char16_t(0x00E9)), "\xC3\xA9"},
        {std::u16string(1, char16_t(0x20AC)), "\xE2\x82\xAC"},
        {std::u16string(1, char16_t(0x007F)), "\x7F"},
        {std::u16string(1, char16_t(0x0080)), "\xC2\x80"},
        {std::u16string(1, char16_t(0x07FF)), "\xDF\xBF"},
        {std::u16string(1, char16_t(0x0800)), "\xE0\xA0\x80"},
        {std::u16string(1, char16_t(0xFFFF)), "\xEF\xBF\xBF"},
        // Surrogate halves one by one, never combined.
        {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, "\xED\xA0\xBD\xED\xB8\x80"},
        {u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, UtilsToUtf8(c.wide.c_str())) << c.bytes;
    EXPECT_EQ("", UtilsToUtf8(nullptr));
}

TEST(UtilsTest, Utf8ToWideKnownUnits) {
    struct Case {
        const char* bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"\xC3\xA9", std::u16string(1, char16_t(0x00E9))},
        {"\xE2\x82\xAC", std::u16string(1, char16_t(0x20AC))},
        {"\xEF\xBB\xBF" "A", u"A"},                      // byte-order mark skipped
        {"A\xEF\xBB\xBF", u"A" + std::u16string(1, char16_t(0xFEFF))},  // only a leading one
        {"\xF0\x9F\x98\x80", u"?"},                      // 4-byte sequence
        {"a\xF0\x9F\x98\x80z", u"a?z"},
        {"\xF8\xFF" "b", u"??b"},                        // invalid lead bytes
        {"\xE2\x82", u"?"},                              // cut by the terminator
        {"\xC3", u"?"},
        {"x\xE2", u"x?"},
        {"\x80\xBF" "c", u"c"},                          // stray continuation bytes
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.wide, UtilsToWide(c.bytes)) << c.bytes;
    EXPECT_EQ(u"", UtilsToWide(nullptr));
}

TEST(UtilsTest, CutSequenceReadsNothingPastTheTerminator) {
    // Each text ends exactly at the end of its heap block: a read past the
    // terminator is an error the address sanitizer reports.
    for (const char* text : {"\xE2\x82", "\xE2", "\xC3", "\xF0\x9F\x98"}) {
        const size_t n = std::char_traits<char>::length(text) + 1;
        std::unique_ptr<char[]> exact(new char[n]);
        std::char_traits<char>::copy(exact.get(), text, n);
        EXPECT_EQ(u"?", UtilsToWide(exact.get())) << text;
    }
}

TEST(UtilsTest, EveryNonSurrogateUnitRoundTrips) {
    for (unsigned c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const char16_t unit[2] = {char16_t(c), 0};
        const String utf8 = Utils::ConvertWCharToUTF8(unit);
        std::unique_ptr<char16_t[]> back(Utils::ConvertUTF8ToWChar(utf8.c_str()));
        // U+FEFF at the start reads as a byte-order mark.
        if (c == 0xFEFF) {
            EXPECT_EQ(0, back[0]);
            continue;
        }
        ASSERT_EQ(char16_t(c), back[0]) << std::hex << c;
        ASSERT_EQ(0, back[1]) << std::hex << c;
    }
}

TEST(UtilsTest, JapaneseFontRules) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        // Black-font rule.
        {"franklin_gothic_book_default.vfd", "[ZKVesk]/Fonts/DFHSGothicLarge_Default.vfd"},
        // Shadow and numeric both match: the later numeric rule wins.
        {"franklin_gothic_demi_darkgradie_numeric.vfd",
         "[ZKVesk]/Fonts/Franklin_Gothic_Demi_DarkGradie_Numeric.vfd"},
        {"Menus/ALBERTUS_big.VFD", "[ZKVesk]/Fonts/Franklin_Gothic_Book_Default.vfd"},
        // Credits movies keep their own fonts, from the fonts folder.
        {"credits_arial.vfd", "[ZKVesk]/Fonts/arial.vfd"},
        {"Credits_Arial.vfd", "[ZKVesk]/Fonts/Arial.vfd"},
        {"credits_fonts/arial.vfd", "[ZKVesk]/Fonts/arial.vfd"},
        // Nothing matches: the default.
        {"menus/helvetica.vfd", "[ZKVesk]/Fonts/DFHSGothicLarge_Default.vfd"},
        // Shadow fonts are not loaded at all.
        {"franklin_gothic_book_shadow_default.vfd", "[ZKVesk]/Fonts/DOES_NOT_EXIST"},
        {"arial.vfd", "[ZKVesk]/Fonts/DFHSGothicLargeFX_Default.vfd"},
        // Not a font descriptor: font pictures by their own file name.
        {"menus/pics/DFHSGothicLargeFX_Default_0.png", "[ZKVesk]/Fonts/DFHSGothicLargeFX_Default_0.png"},
        {"menus\\Franklin_Gothic_Book_Default_1.png", "[ZKVesk]/Fonts/Franklin_Gothic_Book_Default_1.png"},
        // Case-sensitive outside descriptors; other files unchanged.
        {"menus/dfhsgothiclarge_default_0.png", "menus/dfhsgothiclarge_default_0.png"},
        {"menus/logo.png", "menus/logo.png"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.expected, Utils::FixJapaneseFont(String(c.name)).c_str()) << c.name;
}

TEST(UtilsTest, WideStringOwnsItsCopy) {
    char16_t text[] = u"abc";
    CVesk::WString s(text);
    text[0] = u'x';
    EXPECT_TRUE(s == u"abc");
    EXPECT_FALSE(s == u"ab");
    EXPECT_FALSE(s == u"abcd");
    s = s.CStr() + 1;  // a tail of its own text
    EXPECT_TRUE(s == u"bc");
    CVesk::WString copy(s);
    s = nullptr;
    EXPECT_TRUE(s == u"");
    EXPECT_NE(nullptr, s.CStr());
    EXPECT_TRUE(copy == u"bc");
    vesk::BasicStringInterface<char16_t>& base = copy;
    base = u"z";
    EXPECT_TRUE(copy == u"z");
}
