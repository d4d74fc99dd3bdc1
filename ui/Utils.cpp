/*
 * Converts text between UTF-8 and 16-bit units, and picks replacement font paths for Japanese. The
 * decoder makes two passes, one to size the array and one to fill it, and both must count alike.
 * The font lookup treats names ending in ".vfd" as descriptors and chooses by substring tables,
 * where a later match overrides an earlier one. Other names are only moved to the font folder if
 * they contain a replacement font's name.
 */
#include "ui/Utils.h"

#include <cstring>
#include <vector>

namespace CVesk {

const char* const Utils::CREDITS_PREFIX = "credits_";
// The positions matter: FixJapaneseFont picks entries 0 to 4 by index for descriptors, and
// searches all six for other names. Entries 0 and 2 are equal, so a black-font match changes the
// result only by overriding an earlier match.
const char* const Utils::japs_fonts[6] = {
    "DFHSGothicLarge_Default",
    "DFHSGothicLargeFX_Default",
    "DFHSGothicLarge_Default",
    "Franklin_Gothic_Demi_DarkGradie_Numeric",
    "Franklin_Gothic_Book_Default",
    "Franklin_Gothic_Demi_Default",
};
const char* const Utils::ignoreAnyFont[2] = {"Franklin_Gothic_Book_Shadow_Default",
                                             "Franklin_Gothic_Demi_Shadow_Default"};
const char* const Utils::useShadowFont[4] = {
    "Arial",
    "Franklin_Gothic_Demi_DarkGradie_Numeric",
    "Franklin_Gothic_Demi_LightGradi_DefaultSimple",
    "Franklin_Gothic_Demi_DarkGradie_DefaultSimple",
};
const char* const Utils::useBlackFont[2] = {"Franklin_Gothic_Book_Default", "Franklin_Gothic_Demi_Default"};
const char* const Utils::useNumericFont[1] = {"Franklin_Gothic_Demi_DarkGradie_Numeric"};
const char* const Utils::useAsciiFont[1] = {"Albertus"};
const char* const Utils::doesNotExist[1] = {"DOES_NOT_EXIST"};
const char* const Utils::font_path = "[ZKVesk]/Fonts/";

namespace {

// What a malformed byte sequence becomes.
constexpr char16_t kUtilsReplacement = u'?';

bool UtilsIsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

template <size_t N>
bool UtilsContainsAny(const String& lower, const char* const (&table)[N]) {
    for (const char* entry : table) {
        if (lower.FindNoCase(entry) >= 0) return true;
    }
    return false;
}

// The part after the last "/" or "\".
String UtilsFileName(const String& path) {
    // The later separator wins: in "a/b\c.vfd" they are at 1 and 3, so the five characters from 4
    // remain, "c.vfd". With neither, the whole path is returned.
    const int slash = path.FindReverse(unsigned('/'));
    const int backslash = path.FindReverse(unsigned('\\'));
    const int cut = slash > backslash ? slash : backslash;
    return cut >= 0 ? path.SubString(cut + 1, path.Length() - cut - 1) : path;
}

String UtilsFontFile(const char* font) {
    String result(Utils::font_path);
    result.Append(font);
    result.Append(".vfd");
    return result;
}

}  // namespace

// Null gives an empty String. For example, 0x00E9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
String Utils::ConvertWCharToUTF8(const char16_t* text) {
    std::vector<char> bytes;
    if (text != nullptr) {
        for (const char16_t* p = text; *p != 0; ++p) {
            const unsigned c = *p;
            if (c < 0x80) {
                bytes.push_back(char(c));
            } else if (c < 0x800) {
                bytes.push_back(char(0xC0 | (c >> 6)));
                bytes.push_back(char(0x80 | (c & 0x3F)));
            } else {
                bytes.push_back(char(0xE0 | (c >> 12)));
                bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                bytes.push_back(char(0x80 | (c & 0x3F)));
            }
        }
    }
    String result;
    const char* begin = bytes.data();
    result.Assign(begin, begin + bytes.size());
    return result;
}

char16_t* Utils::ConvertUTF8ToWChar(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    // The tests stop at the first mismatch, so a text shorter than three bytes is not read past
    // its terminator.
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    size_t count = 0;
    for (const unsigned char* q = p; *q != 0; ++q) {
        // This must count exactly the bytes for which the second pass writes a unit, or the array
        // overflows. Stray continuation bytes are dropped in both.
        if (!UtilsIsContinuation(*q)) ++count;
    }
    auto* out = new char16_t[count + 1];
    size_t n = 0;
    // One unit per byte that is not a continuation byte; a lead byte reads
    // its continuation bytes only while they are there, so the terminator
    // ends every sequence.
    for (const unsigned char* q = p; *q != 0; ++q) {
        const unsigned char b = *q;
        if (b < 0x80) {
            out[n++] = char16_t(b);
        } else if (UtilsIsContinuation(b)) {
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            out[n++] = UtilsIsContinuation(q[1]) ? char16_t(((b & 0x1F) << 6) | (q[1] & 0x3F)) : kUtilsReplacement;
        } else if ((b & 0xF0) == 0xE0) {
            // The second test runs only if the first passes, so q[2] is not read beyond a
            // terminator at q[1]. E2 82 followed by "A" gives "?A": the lead byte yields the '?',
            // and 82 is then skipped.
            const bool whole = UtilsIsContinuation(q[1]) && UtilsIsContinuation(q[2]);
            out[n++] = whole ? char16_t(((b & 0x0F) << 12) | ((q[1] & 0x3F) << 6) | (q[2] & 0x3F))
                             : kUtilsReplacement;
        } else {
            // 11110xxx (outside the 16-bit range) and the invalid F8-FF.
            out[n++] = kUtilsReplacement;
        }
    }
    out[n] = 0;
    return out;
}

String Utils::FixJapaneseFont(const String& name) {
    String lower(name);
    lower.ToLower();
    if (lower.EndsWith(".vfd")) {
        String result = UtilsFontFile(japs_fonts[0]);
        // The prefix must start the whole name, not just the file part. "credits_Menu/Abc.vfd"
        // gives "[ZKVesk]/Fonts/Abc.vfd", with its original case kept.
        if (lower.StartsWith(CREDITS_PREFIX)) {
            // The prefix goes first; a folder after it does not count.
            const int prefix = int(std::strlen(CREDITS_PREFIX));
            String credits(font_path);
            credits.Append(UtilsFileName(name.SubString(prefix, name.Length() - prefix)).c_str());
            return credits;
        }
        if (UtilsContainsAny(lower, ignoreAnyFont)) {
            result = String(font_path);
            result.Append(doesNotExist[0]);
        }
        // Order decides here. "Franklin_Gothic_Demi_DarkGradie_Numeric.vfd" matches the shadow
        // table first and the numeric table later, so it ends as japs_fonts[3] and keeps its
        // numeric font.
        if (UtilsContainsAny(lower, useShadowFont)) result = UtilsFontFile(japs_fonts[1]);
        if (UtilsContainsAny(lower, useBlackFont)) result = UtilsFontFile(japs_fonts[2]);
        if (UtilsContainsAny(lower, useNumericFont)) result = UtilsFontFile(japs_fonts[3]);
        if (UtilsContainsAny(lower, useAsciiFont)) result = UtilsFontFile(japs_fonts[4]);
        return result;
    }
    // Searches the original spelling, not the lowered copy; a name without a match is returned
    // unchanged.
    for (const char* font : japs_fonts) {
        if (name.Find(font) >= 0) {
            String result(font_path);
            result.Append(UtilsFileName(name).c_str());
            return result;
        }
    }
    return name;
}

}  // namespace CVesk
