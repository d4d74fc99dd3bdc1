// The console rand behind Random::generator, drawn by the sound worker and
// a game thread at once: together they take the one sequence, each value once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/core/RandomGeneratorStd.h"

TEST(RandomThreads, ConcurrentDrawsShareOneSequence) {
    constexpr int kEach = 20000;
    RandomGeneratorStd::Srand(7);
    std::vector<int> expected(2 * kEach);
    for (int& v : expected) v = RandomGeneratorStd::Rand();

    RandomGeneratorStd::Srand(7);
    std::vector<int> a(kEach), b(kEach);
    std::thread t([&] {
        for (int& v : a) v = RandomGeneratorStd::Rand();
    });
    for (int& v : b) v = RandomGeneratorStd::Rand();
    t.join();

    std::vector<int> got = a;
    got.insert(got.end(), b.begin(), b.end());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}
