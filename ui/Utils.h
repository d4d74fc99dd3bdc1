#pragma once
// Text between the game (UTF-8) and the middleware (16-bit units), and the
// Japanese redirection of the menus' bitmap fonts.
#include "base/core/String.h"

namespace CVesk {

class Utils {
public:
    // One to three bytes per unit; surrogate halves are encoded one by one.
    static String ConvertWCharToUTF8(const char16_t* text);
    // A new zero-terminated array (delete[]); a leading byte-order mark is
    // skipped. A 4-byte sequence, a lead byte F8-FF and a sequence cut short
    // by the terminator each give one '?'; nothing past the terminator is read.
    static char16_t* ConvertUTF8ToWChar(const char* text);
    // The font descriptor (or font texture) to use instead of name when the
    // language is Japanese.
    static String FixJapaneseFont(const String& name);

    static const char* const CREDITS_PREFIX;
    static const char* const japs_fonts[6];
    static const char* const ignoreAnyFont[2];
    static const char* const useShadowFont[4];
    static const char* const useBlackFont[2];
    static const char* const useNumericFont[1];
    static const char* const useAsciiFont[1];
    static const char* const doesNotExist[1];
    // "[ZKVesk]/Fonts/"
    static const char* const font_path;
};

}  // namespace CVesk
