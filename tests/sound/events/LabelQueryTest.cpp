// Label queries: the compiled forms and matching, against a brute-force matcher.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sound/events/LabelQuery.h"

namespace {

TEST(LabelQuery, QueryTable) {
    struct {
        const char* query;
        const char* labels;
        s32 match;
    } cases[] = {
        {"Music", "Music,WorkoutMusic", 1},
        {"Music", "music", 1},
        {"Music", "Musical", 0},
        {"Mus*", "Music", 1},
        {"Mus*", "Mus", 1},
        {"*Music", "WorkoutMusic", 1},
        {"*out*ic", "WorkoutMusic", 1},
        {"W?rkout*", "WorkoutMusic", 1},
        {"+Music,+Workout*", "Music,WorkoutMusic", 1},
        {"+Music,+Workout*", "Music", 0},
        {"-Voice", "Music", 1},
        {"-Voice", "Music,Voice", 0},
        {"Voice,Music", "Music", 1},
        {"Voice,-Music", "Music", 0},
        {"(A,B),+C", "B,C", 1},
        {"(A,B),+C", "B", 0},
        {"", "Anything", 1},
        {"Sfx/Hit", "Sfx\\Hit", 1},
        {"+", "X", 1},                 // a lone "+" is an empty required pattern
        {"(A,B", "B", 1},              // an unclosed group ends at the end
        {"A)B", "B", 1},               // a ")" outside groups is passed over
        {"(A)(B)", "B", 1},
        {"(A,B)", "C", 0},
        {"(X),Y", "X", 1},
        {"((A,B),C),+D", "B,D", 1},
        {"((A,B),C),+D", "E,D", 0},
        {"-(A,B)", "B", 0},
        {"+(A,-B),C", "A,C", 1},
        {"+(A,-B),C", "A,B,C", 0},
        {"a*b*c", "abc", 1},
        {"a*b*c", "acb", 0},
        {"a**c", "ac", 1},
        {"*a*", "bab", 1},
        {"ab*ab", "ab", 0},            // prefix and last segment may not overlap
        {"?", "", 0},
        {"Music", "", 0},
        {"A,", "B", 1},                // "," reads one more item, empty here
        {"(A,", "B", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wild_card_match_labels(c.labels, c.query), c.match) << c.query << " vs " << c.labels;
        // The same compiled by the group parser with an end one before the
        // text's start: no end position, at every depth.
        const std::string held = std::string(" ") + c.query;
        const char* text = held.c_str() + 1;
        u16 query[LABEL_AREA_WORDS];
        u16* out = query;
        const char* p = text;
        ASSERT_EQ(internal_parse_wildcard_query(0, &out, &p, held.c_str(), 0, ',', 0, query + LABEL_AREA_WORDS), 1)
            << c.query;
        u16 labels[LABEL_AREA_WORDS];
        parse_string_list(labels, c.labels, LABEL_TEXT_NUL_ENDED, ',', 0);
        EXPECT_EQ(wild_card_match_list_to_query(labels, c.labels, query, text), c.match)
            << c.query << " vs " << c.labels;
    }
}

TEST(LabelQuery, CompiledLabelListAndQueryLayout) {
    u16 labels[LABEL_AREA_WORDS];
    EXPECT_EQ(parse_string_list(labels, "ab,,cde", LABEL_TEXT_NUL_ENDED, ',', 0), 2 * 7);
    const u16 expectedLabels[] = {3, 0, 2, 3, 0, 1, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(labels[i], expectedLabels[i]) << i;
    EXPECT_EQ(parse_string_list(labels, "ab cd", 5, ',', ' '), 2 * 3);
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[2], 2);

    u16 query[LABEL_AREA_WORDS];
    ASSERT_EQ(wild_card_compile_query(query, "+a*b,-(c),d", LABEL_TEXT_NUL_ENDED, 0), 1);
    // Header: required at word 3, excluded at 9 (a group), plain at 19.
    const u16 expected[] = {
        3, 9 | 0x8000, 19,
        0, 1, 3, 1, 1, 0,  // +a*b: text at 1, length 3, last segment "b", prefix "a", end of segments
        0, 7, 1,           // -(c): text at 7 (after the "("), length 1, then its sub-group:
        0, 0, 3,           //   header: only a plain list, at the sub-group's word 3
        0, 0, 1, 1,        //   c
        0, 10, 1, 1,       // d: text at 10 from the group's start (first of the plain list)
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) EXPECT_EQ(query[i], expected[i]) << i;
}

TEST(LabelQuery, TextsTooBigForTheAreaMatchNothing) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += "L" + std::to_string(i) + ",";
    u16 labels[LABEL_AREA_WORDS];
    EXPECT_EQ(parse_string_list(labels, many.c_str(), LABEL_TEXT_NUL_ENDED, ',', 0), 0);
    EXPECT_EQ(wild_card_match_labels(many.c_str(), ""), 0);
    std::string query;
    for (int i = 0; i < 100; ++i) query += "x" + std::to_string(i) + ",";
    query += "Music";
    EXPECT_EQ(wild_card_match_labels("Music", query.c_str()), 0);
    std::string deep(300, '(');
    EXPECT_EQ(wild_card_match_labels("Music", deep.c_str()), 0);
    // 127 labels still fit.
    std::string fits;
    for (int i = 0; i < 127; ++i) fits += std::string(i ? "," : "") + "L";
    EXPECT_EQ(wild_card_match_labels(fits.c_str(), "L"), 1);
}

TEST(LabelQuery, QueryEndsAtTerminatorOrLength) {
    u16 query[LABEL_AREA_WORDS];
    u16 labels[LABEL_AREA_WORDS];
    parse_string_list(labels, "B", LABEL_TEXT_NUL_ENDED, ',', 0);
    const char* limit = "A 3";
    wild_card_compile_query(query, limit, LABEL_TEXT_NUL_ENDED, ' ');
    EXPECT_EQ(wild_card_match_list_to_query(labels, "B", query, limit), 0);
    const char* trailing = "A, 3";  // the "," before the terminator reads an empty item
    wild_card_compile_query(query, trailing, LABEL_TEXT_NUL_ENDED, ' ');
    EXPECT_EQ(wild_card_match_list_to_query(labels, "B", query, trailing), 1);
    const char* text = "B,A";
    wild_card_compile_query(query, text, 1, 0);
    EXPECT_EQ(wild_card_match_list_to_query(labels, "B", query, text), 1);
    wild_card_compile_query(query, text + 2, 1, 0);
    EXPECT_EQ(wild_card_match_list_to_query(labels, "B", query, text + 2), 0);
}

// Full glob semantics by recursion, with the same character rule.
bool Same(char l, char p) {
    if (l == p || p == '?') return true;
    if ((l == '/' && p == '\\') || (l == '\\' && p == '/')) return true;
    return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(p)) &&
           std::isalpha(static_cast<unsigned char>(l));
}
bool Glob(const char* l, const char* p) {
    if (*p == 0) return *l == 0;
    if (*p == '*') return Glob(l, p + 1) || (*l && Glob(l + 1, p));
    return *l && Same(*l, *p) && Glob(l + 1, p + 1);
}

TEST(LabelQuery, RandomPatternsAgreeWithBruteForce) {
    std::mt19937 rng(12345);
    const char alphabet[] = "abAB*?/\\";
    auto random = [&](size_t max, bool pattern) {
        std::string s;
        const size_t n = rng() % (max + 1);
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (pattern ? 8 : 4 + (rng() % 2) * 0)];
        if (!pattern) {
            for (char& c : s) c = "abAB/\\"[rng() % 6];
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string pattern = random(7, true);
        const std::string label = random(7, false);
        const bool expected = pattern.empty() || Glob(label.c_str(), pattern.c_str());
        EXPECT_EQ(wild_card_match(label.data(), label.data() + label.size(), pattern.data(),
                                  pattern.data() + pattern.size(), nullptr),
                  s32(expected))
            << pattern << " vs " << label;
        // The same through a compiled one-item query and one-label list.
        EXPECT_EQ(wild_card_match_labels(label.c_str(), pattern.c_str()), s32(expected)) << pattern << " / " << label;
    }
}

}  // namespace
