/*
 * Tests singletons that are created on first use, once even under concurrent calls, and destroyed
 * at exit or by an explicit AtExit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/core/Singleton.h"

namespace {

struct First : Singleton<First, 4> {
    // Prints its name so that the order of destruction can be read from the child's stderr.
    ~First() override { std::fputs("~First", stderr); }
};
struct Second : Singleton<Second, 4> {
    ~Second() override { std::fputs("~Second", stderr); }
};

std::atomic<int> slowConstructions{0};
struct Slow : Singleton<Slow, 4> {
    Slow() {
        slowConstructions.fetch_add(1);
        // Keeps the first construction going long enough for other threads to ask for the instance
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

struct Fresh : Singleton<Fresh, 4> {
    int value = 7;
};

// A singleton whose constructor needs another one.
struct Inner : Singleton<Inner, 4> {};
struct Outer : Singleton<Outer, 4> {
    // Asks for another singleton while its own creation is still under way, which must not
    // deadlock.
    Outer() : inner(Inner::Instance()) {}
    Inner* inner;
};

}  // namespace

TEST(SingletonTest, DestroyedAtExitInReverseOrderOfCreation) {
    EXPECT_EXIT(
        {
            First::Instance();
            Second::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "~Second~First");
}

TEST(SingletonTest, ConcurrentFirstUseCreatesOneInstance) {
    std::vector<std::thread> threads;
    std::vector<Slow*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own element of a vector sized beforehand, so no lock is
        // needed.
        threads.emplace_back([&seen, i] { seen[i] = Slow::Instance(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(1, slowConstructions.load());
    for (Slow* p : seen) {
        EXPECT_EQ(seen[0], p);
    }
}

TEST(SingletonTest, AtExitDeletesAndNextUseCreatesFresh) {
    Fresh::Instance()->value = 3;
    Fresh::AtExit();
    EXPECT_EQ(nullptr, Fresh::instance.load());
    // The default 7 instead of the 3 stored above proves that this is a new object.
    EXPECT_EQ(7, Fresh::Instance()->value);
    Fresh::AtExit();
    Fresh::AtExit();  // a second call without an instance does nothing
}

TEST(SingletonTest, ConstructorMayUseAnotherSingleton) {
    EXPECT_EQ(Inner::Instance(), Outer::Instance()->inner);
}
