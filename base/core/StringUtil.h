#pragma once
// String helpers: wildcard matching, single-character case mapping, integer
// parsing and splitting at a separator text.
#include <vector>

#include "base/core/String.h"

class StringUtil {
public:
    // Whole-text match, case-sensitive; '*' matches any run (also empty),
    // '?' any one character. No escapes, no classes.
    static bool Match(const char* text, const char* pattern);

    // ASCII letters only (the "C" locale); values from 0x80 up are returned as
    // they are.
    static unsigned ToUpper(unsigned c);
    static unsigned ToLower(unsigned c);

    // Leading decimal number of text ("%d"); 0 when there is none.
    static int StrToInt(const String& text);
    static int StrToInt(const String& text, bool& ok);

    // Appends the pieces between occurrences of separator to out (out is not
    // cleared): "a,,b" gives "a", "", "b"; "" gives one empty piece. An empty
    // separator yields the whole text as one piece.
    static void Tokenize(const String& text, const String& separator, std::vector<String>& out);
};
