/*
 * Splits text into String tokens and hands them out one at a time through a shared cursor. Create
 * picks one of three scans by delimiter set and quote mode; all of them treat a run of delimiters
 * as one separator, so no empty tokens arise.
 */
#include "base/core/StringTokenizer.h"

#include <cstring>

#include "base/core/SecureCrt.h"

StringTokenizer::StringTokenizer(const char* text, const char* delimiters, bool quotes) : cursor(0) {
    tokens.reserve(8);
    Create(text, delimiters, quotes);
}

bool StringTokenizer::Create(const char* text, const char* delimiters, bool quotes) {
    if (text == nullptr) text = "";
    if (delimiters == nullptr) delimiters = "";
    // Only this exact order, space then tab, takes the fast path.
    if (!quotes && std::strcmp(delimiters, " \t") == 0) {
        CreateFastWhitespace(text);
        return true;
    }
    if (!quotes && delimiters[0] != '\0' && delimiters[1] == '\0') {
        CreateFastSingleChar(text, delimiters[0]);
        return true;
    }
    tokens.clear();
    // The in-quote flag deliberately carries over from one token to the next.
    bool inQuote = false;
    const char* p = text;
    // The NUL test has to come before strchr, which also finds the terminator of the delimiter
    // list and would let the skip loop run past the end.
    for (;;) {
        while (*p != '\0' && std::strchr(delimiters, *p) != nullptr) ++p;
        if (*p == '\0') break;
        const char* start = p;
        // Quote marks stay in the token: a "b c" d split at spaces gives a, "b c" and d.
        while (*p != '\0' && (inQuote || std::strchr(delimiters, *p) == nullptr)) {
            if (quotes && *p == '"') inQuote = !inQuote;
            ++p;
        }
        String token;
        token.Assign(start, p);
        tokens.push_back(token);
    }
    return true;
}

void StringTokenizer::CreateFastWhitespace(const char* text) {
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return;
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        String token;
        token.Assign(start, p);
        tokens.push_back(token);
    }
}

void StringTokenizer::CreateFastSingleChar(const char* text, char delimiter) {
    const char* p = text;
    for (;;) {
        while (*p == delimiter) ++p;
        if (*p == '\0') return;
        const char* start = p;
        while (*p != '\0' && *p != delimiter) ++p;
        String token;
        token.Assign(start, p);
        tokens.push_back(token);
    }
}

const String& StringTokenizer::GetToken() {
    // Reading past the last token yields the empty string and leaves the cursor alone.
    if (cursor >= tokens.size()) return String::EMPTY;
    return tokens[cursor++];
}

int StringTokenizer::GetInt() {
    const String& token = GetToken();
    int value = 0;
    // A missing or non-numeric token gives 0.
    if (sscanf_s(token.c_str(), "%d", &value) != 1) value = 0;
    return value;
}
