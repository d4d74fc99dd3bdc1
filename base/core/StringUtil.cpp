/*
 * Wildcard matching, ASCII case mapping, integer parsing and splitting; each function works on its
 * arguments alone and keeps no state between calls.
 */
#include "base/core/StringUtil.h"

#include <cstring>

#include "base/core/SecureCrt.h"

bool StringUtil::Match(const char* text, const char* pattern) {
    // Iterative form of the recursive definition (shortest run first for '*'):
    // on a mismatch, retry from the last star with one more character
    // swallowed. Equivalent result, linear stack.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    for (;;) {
        if (*pattern == '*') {
            // Only the latest star is remembered. Matching "aab" against "*ab" fails at the second
            // 'a', restarts behind the star from "ab" and succeeds.
            starPattern = pattern++;
            starText = text;
            continue;
        }
        if (*text == '\0') {
            if (*pattern == '\0') return true;
        } else if (*pattern == '?' || (*pattern != '\0' && *pattern == *text)) {
            ++text;
            ++pattern;
            continue;
        }
        // A star whose run has already reached the terminator cannot grow, so this also keeps
        // starText inside the text.
        if (starPattern == nullptr || *starText == '\0') return false;
        pattern = starPattern + 1;
        text = ++starText;
    }
}

unsigned StringUtil::ToUpper(unsigned c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

unsigned StringUtil::ToLower(unsigned c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

int StringUtil::StrToInt(const String& text) {
    bool ok;
    return StrToInt(text, ok);
}

int StringUtil::StrToInt(const String& text, bool& ok) {
    int value = 0;
    // "12ab" gives 12 with ok true; "ab" and "" convert nothing, so ok is false.
    ok = sscanf_s(text.c_str(), "%d", &value) == 1;
    return ok ? value : 0;
}

void StringUtil::Tokenize(const String& text, const String& separator, std::vector<String>& out) {
    int step = separator.Length();
    // strstr finds an empty separator at start itself, so the loop below would never advance.
    if (step == 0) {
        out.push_back(text);
        return;
    }
    const char* start = text.c_str();
    for (;;) {
        const char* hit = std::strstr(start, separator.c_str());
        String piece;
        if (hit == nullptr) {
            piece.CopyFrom(start);
            out.push_back(piece);
            return;
        }
        piece.Assign(start, hit);
        out.push_back(piece);
        // Occurrences do not overlap: "aaa" split at "aa" gives "" and "a".
        start = hit + step;
    }
}
