// StringUtil, StringTokenizer, PathBuilder and the secure-name shims.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/PathBuilder.h"
#include "base/core/SecureCrt.h"
#include "base/core/StringTokenizer.h"
#include "base/core/StringUtil.h"

namespace {

// Turns the pieces into std::string so that gtest can compare and print whole lists. A String
// without text and an empty one both become "", so these checks cannot tell them apart.
std::vector<std::string> Strings(const std::vector<String>& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.emplace_back(s.c_str());
    return out;
}

// A pattern must cover the whole text: '?' takes exactly one character, '*' any run including
// none, and letters match by case. For "abcbc" against "a*bc" the first "bc" leaves text over, so
// the star has to take it and match the second.
TEST(StringUtil, Match) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"abc", "a*c", true},     {"ac", "a*c", true},       {"", "*", true},
        {"abc", "a?", false},     {"", "?", false},          {"ABC", "abc", false},
        {"abc", "abc", true},     {"abc", "ab", false},      {"ab", "abc", false},
        {"abc", "???", true},     {"abc", "*", true},        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false}, {"a.txt", "*.txt", true},  {"a.txt.bak", "*.txt", false},
        {"xaaay", "x*a*y", true}, {"abc", "**c", true},      {"", "", true},
        {"a", "", false},         {"mississippi", "m*iss*ppi", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtil::Match(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    }
    // Many stars over a long text stay fast (no exponential backtracking).
    std::string text(5000, 'a');
    // The text has no 'b', so the match fails only at the very end of the pattern, which is the
    // costliest case for a matcher that retries each of the eight stars.
    EXPECT_FALSE(StringUtil::Match(text.c_str(), "*a*a*a*a*a*a*a*b"));
}

TEST(StringUtil, CaseMapping) {
    EXPECT_EQ(StringUtil::ToUpper('a'), unsigned('A'));
    EXPECT_EQ(StringUtil::ToUpper('A'), unsigned('A'));
    EXPECT_EQ(StringUtil::ToUpper('1'), unsigned('1'));
    EXPECT_EQ(StringUtil::ToLower('Z'), unsigned('z'));
    EXPECT_EQ(StringUtil::ToUpper(0xE4u), 0xE4u);
    // This is what a signed char holding 0xE4 becomes when converted to unsigned. It must come
    // back unchanged, without being cut to a byte.
    EXPECT_EQ(StringUtil::ToUpper(0xFFFFFFE4u), 0xFFFFFFE4u);
}

TEST(StringUtil, StrToInt) {
    bool ok = false;
    EXPECT_EQ(StringUtil::StrToInt(String("12abc"), ok), 12);
    EXPECT_TRUE(ok);
    // Only the flag is checked here: without leading digits the returned value is no result to
    // rely on. In "12abc" the digits are enough for success and the rest is ignored.
    StringUtil::StrToInt(String("abc"), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StringUtil::StrToInt(String("  -45")), -45);
    EXPECT_EQ(StringUtil::StrToInt(String("")), 0);
    EXPECT_EQ(StringUtil::StrToInt(String()), 0);
}

// The separator is one whole string and empty pieces are kept, so n separators give n + 1 pieces:
// "a::" split at "::" gives "a" and "".
TEST(StringUtil, Tokenize) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {"", ",", {""}},
        {"a::b", "::", {"a", "b"}},
        {"a::", "::", {"a", ""}},
        {"::a", "::", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"abc", "", {"abc"}},  // an empty separator never splits
    };
    for (const Case& c : cases) {
        std::vector<String> out;
        StringUtil::Tokenize(String(c.text), String(c.separator), out);
        EXPECT_EQ(Strings(out), c.pieces) << c.text;
    }
    std::vector<String> out{String("keep")};
    StringUtil::Tokenize(String("x"), String(","), out);
    EXPECT_EQ(Strings(out), (std::vector<std::string>{"keep", "x"}));  // not cleared
}

// Unlike in Tokenize, each character of the delimiters separates on its own, and a run of them
// counts as one, so no empty tokens arise. With quotes on, delimiters inside a quoted part do not
// split, and the quote marks stay in the token.
TEST(StringTokenizer, Splitting) {
    struct Case {
        const char* text;
        const char* delimiters;
        bool quotes;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a  b\tc", " \t", false, {"a", "b", "c"}},
        {"x,,y", ",", false, {"x", "y"}},
        {"a \"b c\" d", " ", true, {"a", "\"b c\"", "d"}},
        {"a \"b c\" d", " ", false, {"a", "\"b", "c\"", "d"}},
        {"  lead and trail  ", " ", false, {"lead", "and", "trail"}},
        {"a;b,c", ";,", false, {"a", "b", "c"}},
        {"", " ", false, {}},
        {"   ", " \t", false, {}},
        {"abc", "", false, {"abc"}},
        {"a \"b", " ", true, {"a", "\"b"}},  // an open quote runs to the end
    };
    for (const Case& c : cases) {
        StringTokenizer tokenizer(c.text, c.delimiters, c.quotes);
        std::vector<std::string> got;
        // Taking tokens does not change GetNumTokens(), but the loop below uses up
        // GetNumTokensLeft(), so the list can be read only once.
        ASSERT_EQ(tokenizer.GetNumTokens(), int(c.tokens.size())) << c.text;
        while (tokenizer.GetNumTokensLeft() > 0) got.emplace_back(tokenizer.GetToken().c_str());
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

// GetInt, GetString and GetToken share one cursor, and each call moves it on by one token whatever
// the token's type.
TEST(StringTokenizer, CursorAndInts) {
    StringTokenizer tokenizer("10 -3 x", " ", false);
    EXPECT_EQ(tokenizer.GetNumTokensLeft(), 3);
    EXPECT_EQ(tokenizer.GetInt(), 10);
    EXPECT_EQ(tokenizer.GetInt(), -3);
    EXPECT_EQ(tokenizer.GetNumTokensLeft(), 1);
    EXPECT_STREQ(tokenizer.GetString().c_str(), "x");
    EXPECT_EQ(tokenizer.GetNumTokensLeft(), 0);
    // Past the end: an empty token, no read outside the list.
    EXPECT_STREQ(tokenizer.GetToken().c_str(), "");
    EXPECT_EQ(tokenizer.GetInt(), 0);

    // The fast paths add to the tokens; the general path starts afresh.
    tokenizer.Create("y z", " \t", false);
    // The three tokens already there plus "y" and "z" make five.
    EXPECT_EQ(tokenizer.GetNumTokens(), 5);
    // Asking for quotes takes the general path, which drops the five earlier tokens.
    tokenizer.Create("q", ";", true);
    EXPECT_EQ(tokenizer.GetNumTokens(), 1);
}

// Push adds the name and a '/', and Pop removes the last name with its '/'. Popping an empty path
// changes nothing, so an extra Pop does no harm.
TEST(PathBuilder, PushPop) {
    PathBuilder path;
    EXPECT_STREQ(path.GetPath().c_str(), "");
    path.Push("a");
    path.Push("b");
    EXPECT_STREQ(path.GetPath().c_str(), "a/b/");
    path.Pop();
    EXPECT_STREQ(path.GetPath().c_str(), "a/");
    path.Pop();
    EXPECT_STREQ(path.GetPath().c_str(), "");
    path.Pop();
    EXPECT_STREQ(path.GetPath().c_str(), "");
    path.Push("long name");
    path.Push("x");
    path.Pop();
    EXPECT_STREQ(path.GetPath().c_str(), "long name/");
}

TEST(SecureCrt, SprintfIsBounded) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof(buffer));
    // A size of 4 leaves room for three characters and the NUL. The result is the count written,
    // 3, where snprintf would return the full length of 6.
    EXPECT_EQ(sprintf_s(buffer, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    EXPECT_EQ(sprintf_s(buffer, sizeof(buffer), "%d", 42), 2);
    EXPECT_STREQ(buffer, "42");
    EXPECT_LT(sprintf_s(buffer, 0, "x"), 0);
}

TEST(SecureCrt, Sscanf) {
    int a = 0, b = 0;
    EXPECT_EQ(sscanf_s("3 4", "%d %d", &a, &b), 2);
    EXPECT_EQ(a + b, 7);
    EXPECT_EQ(sscanf_s("", "%d", &a), EOF);
}

TEST(SecureCrt, WideConversionIsBounded) {
    unsigned long converted = 99;
    // The seven bytes of text and the NUL fill this buffer exactly.
    char dst[8];
    const wchar_t text[] = L"ab\u00e9\u20ac";  // 1 + 1 + 2 + 3 bytes
    EXPECT_EQ(wcstombs_s(&converted, dst, sizeof(dst), text, 100), 0);
    EXPECT_EQ(converted, 7ul);
    EXPECT_STREQ(dst, "ab\xC3\xA9\xE2\x82\xAC");

    // Only whole characters, never past dstSize - 1, always terminated.
    std::memset(dst, 'z', sizeof(dst));
    // Four bytes remain beside the NUL: "ab" and the two-byte character use them up, so the
    // three-byte one is left out whole. The count excludes the NUL.
    wcstombs_s(&converted, dst, 5, text, 100);
    EXPECT_EQ(converted, 4ul);
    EXPECT_STREQ(dst, "ab\xC3\xA9");
    // The last argument limits bytes, not characters: a third character would need 2 + 2 = 4
    // bytes, over the limit of 3.
    wcstombs_s(&converted, dst, sizeof(dst), text, 3);
    EXPECT_EQ(converted, 2ul);
    EXPECT_STREQ(dst, "ab");
    wcstombs_s(&converted, nullptr, 0, text, 100);  // counting only
    EXPECT_EQ(converted, 7ul);

    int length = 0;
    // wctomb_s adds no NUL, so three bytes are just enough for this character; with a size of 2 it
    // fails and sets the length to -1.
    char one[3];
    EXPECT_EQ(wctomb_s(&length, one, sizeof(one), L'\u20ac'), 0);
    EXPECT_EQ(length, 3);
    EXPECT_NE(wctomb_s(&length, one, 2, L'\u20ac'), 0);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(wctomb_s(&length, one, 1, L'A'), 0);
    EXPECT_EQ(one[0], 'A');
}

}  // namespace
