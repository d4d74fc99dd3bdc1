/*
 * Checks the introsort against std::sort on sorted, reversed, equal, random and short inputs. Each
 * input goes through the public Sort and also, with a chosen depth limit, straight through its two
 * inner steps, so that small limits are tested too. Results are compared by code alone, because
 * the order of equal codes is not fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ui_middleware/gear/Introsort.h"

namespace {

struct Glyph {
    unsigned code;
    int tag;
};

bool ByCode(const Glyph& a, const Glyph& b) {
    return a.code < b.code;
}

std::vector<Glyph> Make(std::vector<unsigned> codes) {
    std::vector<Glyph> out;
    for (std::size_t i = 0; i < codes.size(); ++i) out.push_back({codes[i], int(i)});
    return out;
}

void ExpectSortedLikeStd(std::vector<Glyph> v, long depth) {
    std::vector<unsigned> expected;
    for (const Glyph& g : v) expected.push_back(g.code);
    std::sort(expected.begin(), expected.end());
    // An exactly sized copy: any step outside the range shows under ASan.
    Glyph* data = new Glyph[v.size()];
    std::copy(v.begin(), v.end(), data);
    // A negative depth stands for the public entry point. Otherwise the loop gets the given limit,
    // and the insertion sort must follow, since the loop can leave short ranges unsorted.
    if (depth < 0) {
        VeskGear::Sort(data, data + v.size(), ByCode);
    } else {
        VeskGear::Private::IntrosortLoop(data, data + v.size(), depth, ByCode);
        VeskGear::Private::FinalInsertionSort(data, data + v.size(), ByCode);
    }
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(data[i].code, expected[i]) << i;
    delete[] data;
}

TEST(Introsort, MatchesStdSort) {
    std::mt19937 rng(3);
    std::vector<unsigned> sorted, reversed, equal, random, few;
    for (unsigned i = 0; i < 1000; ++i) {
        sorted.push_back(i);
        reversed.push_back(1000 - i);
        equal.push_back(7);
        random.push_back(rng() % 100);
    }
    for (unsigned i = 0; i < 16; ++i) few.push_back(rng() % 10);
    for (const auto* codes : {&sorted, &reversed, &equal, &random, &few}) {
        for (long depth : {-1L, 0L, 3L}) {
            SCOPED_TRACE(testing::Message() << "size " << codes->size() << " depth " << depth);
            ExpectSortedLikeStd(Make(*codes), depth);
        }
    }
    // Size 0 passes an empty range, and with codes from 0 to 7 every size above 8 must hold
    // duplicates.
    for (unsigned n = 0; n <= 40; ++n) {
        std::vector<unsigned> codes;
        for (unsigned i = 0; i < n; ++i) codes.push_back(rng() % 8);
        ExpectSortedLikeStd(Make(codes), -1);
        ExpectSortedLikeStd(Make(codes), 0);
    }
}

}  // namespace
