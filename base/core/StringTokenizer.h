#pragma once
// Splits text at delimiter characters into tokens handed out in order.
// Runs of delimiters separate tokens, so no token is ever empty. With quotes
// on, delimiters between double quotes do not split (the quotes stay in the
// token).
#include <vector>

#include "base/core/String.h"

class StringTokenizer {
public:
    StringTokenizer(const char* text, const char* delimiters, bool quotes);

    // Always returns true.
    bool Create(const char* text, const char* delimiters, bool quotes);

    int GetNumTokens() const { return int(tokens.size()); }
    int GetNumTokensLeft() const { return int(tokens.size()) - int(cursor); }

    // The token at the cursor; the cursor advances. Past the last token these
    // return an empty string instead of reading outside the list.
    const String& GetToken();
    const String& GetString() { return GetToken(); }
    int GetInt();

private:
    void CreateFastWhitespace(const char* text);
    void CreateFastSingleChar(const char* text, char delimiter);

    std::vector<String> tokens;
    u32 cursor;
};
