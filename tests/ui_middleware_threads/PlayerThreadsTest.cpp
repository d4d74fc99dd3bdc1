// Players on several threads at once, on the port's call-out rows alone (run
// under the thread sanitizer as well): two players tick and render while a
// third loads and unloads movies; each player's calls, pools and stack stay
// its own.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/swf/SICallouts.h"
#include "tests/platform/swf/TestMovie.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/Localizer.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/ResourceDoubles.h"
#include "ui_middleware/SoundMixer.h"

namespace {

using swftest::Bytes;
using swftest::TestMovie;
using vesk::Player;

// Pages handed out and not yet returned, counted by both hooks; atomic because players on
// different threads can allocate at the same time.
std::atomic<long> g_pages{0};
void* PageAlloc(vesk::Player*) {
    ++g_pages;
    // aligned_alloc wants a size that is a multiple of the alignment; here both are the page size
    // given to SetPageAllocHook.
    return std::aligned_alloc(32768, 32768);
}
void PageFree(void* page, vesk::Player*) {
    --g_pages;
    std::free(page);
}

Bytes Menu(int clips) {
    TestMovie movie(320, 240);
    // Each shape has its own number from 1 up, used both to define and to place it, so none
    // replaces another.
    for (int i = 0; i < clips; ++i) movie.Rectangle(uint16_t(i + 1), 10 + i, 10, 0xFF0000FF).Place(uint16_t(i + 1), uint16_t(i + 1), i, i);
    return movie.ShowFrame().Finish();
}

TEST(PlayerThreads, TwoPlayersTickWhileAThirdLoads) {
    ASSERT_EQ(SI_GetCalloutTable(), nullptr);  // the port's rows alone
    // Set before the engine starts and while this test has no players, so that pages are taken and
    // returned through the same pair of hooks.
    vesk::Engine::SetPageAllocHook(32768, &PageAlloc, &PageFree);
    {
        vesk_test::RunningEngine engine;
        const Bytes menu = Menu(20);
        const Bytes small = Menu(3);
        // Declared after the engine and the movie bytes, so the players are destroyed first at the
        // end of the scope, and the page count below is read when players and engine are both
        // gone.
        Player a, b, c;
        ASSERT_EQ(a.GetPrivate()->LoadMovie(menu.data(), menu.size(), false), 0);
        ASSERT_EQ(b.GetPrivate()->LoadMovie(menu.data(), menu.size(), false), 0);
        std::atomic<bool> stop{false};
        // The threads just count their failures; the test reads the sum once they have joined.
        std::atomic<int> failures{0};
        auto ticker = [&](Player& p) {
            for (int i = 0; i < 200; ++i) {
                if (p.Tick(33000, Player::kTickCatchUp, 5) < 0 || p.Render() < 0) ++failures;
            }
        };
        std::thread loader([&] {
            // The loader does at most 40 rounds and stops early once both tickers are done, since
            // further loads would no longer overlap with them.
            for (int i = 0; i < 40 && !stop; ++i) {
                if (c.GetPrivate()->LoadMovie(small.data(), small.size(), false) < 0) ++failures;
                if (c.Tick(33000, Player::kTickCatchUp, 5) < 0) ++failures;
                if (c.UnloadMovie() != 0) ++failures;
            }
        });
        std::thread first(ticker, std::ref(a));
        std::thread second(ticker, std::ref(b));
        first.join();
        second.join();
        stop = true;
        loader.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(a.UnloadMovie(), 0);
        EXPECT_EQ(b.UnloadMovie(), 0);
    }
    EXPECT_EQ(g_pages.load(), 0);
    EXPECT_EQ(SI_GetCalloutTable(), nullptr);
    // These settings are static and outlive the test, so they are cleared lest a later test run
    // with these hooks.
    vesk::EngineConfig::ms_pageSize = 0;
    vesk::EngineConfig::ms_pageAllocFunction = nullptr;
    vesk::EngineConfig::ms_pageFreeFunction = nullptr;
}

// The setting queries wait for a player call that runs on another thread.
TEST(PlayerThreads, SettingQueriesWaitForThePlayersLock) {
    vesk_test::RunningEngine engine;
    Player player;
    ASSERT_NE(player.GetPrivate(), nullptr);
    const struct {
        const char* what;
        std::function<void()> query;
    } queries[] = {
        {"IsVertexCacheEnabled", [&] { EXPECT_FALSE(player.IsVertexCacheEnabled()); }},
        {"GetMinVertexCountPerCache", [&] { EXPECT_EQ(player.GetMinVertexCountPerCache(), 12u); }},
        {"GetPlayerController", [&] { EXPECT_NE(player.GetPlayerController(), nullptr); }},
    };
    for (const auto& q : queries) {
        std::atomic<bool> done{false};
        // The thread is started while this one holds the player's lock, so done must still be
        // false after the wait. The handle sits outside the block because joining inside it would
        // wait for a thread that itself waits for the lock.
        std::thread asker;
        {
            vesk::PlayerLock hold(player.GetPrivate());
            asker = std::thread([&] {
                q.query();
                done = true;
            });
            // A slow start of the thread can hide a missing lock but cannot make a correct query
            // fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(done) << q.what << " answered while another thread held the lock";
        }
        asker.join();
        EXPECT_TRUE(done) << q.what;
    }
}

// Players without a localizer of their own share the one null localizer:
// their movies may ask for texts on two threads at once.
TEST(PlayerThreads, TwoPlayersLocalizeThroughTheSharedNullLocalizer) {
    vesk_test::RunningEngine engine;
    Player a, b;
    std::atomic<int> wrong{0};
    auto asker = [&](Player& p) {
        // Route and text belong to this thread; the localizer behind them is what both threads
        // share. Its expected answer is the id wrapped in a fixed marker, with result 0.
        vesk::LocalizerPrivate route(&p);
        for (int i = 0; i < 500; ++i) {
            vesk::DefaultBasicString<char16_t> text;
            if (route.Localize(u"ID", 0, nullptr, text) != 0 || std::u16string(text.CStr()) != u"{VESKLOC:ID}") ++wrong;
        }
    };
    std::thread first(asker, std::ref(a));
    std::thread second(asker, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Their movies' sounds likewise reach the one null mixer from two threads.
TEST(PlayerThreads, TwoPlayersPlayThroughTheSharedNullMixer) {
    vesk_test::RunningEngine engine;
    Player a, b;
    std::atomic<int> wrong{0};
    auto player = [&](Player& p) {
        vesk::SoundMixerPrivate route(&p);
        for (int i = 0; i < 500; ++i) {
            // The null mixer must answer that playing is not implemented each time; any other
            // result counts as wrong.
            if (route.PlaySound(nullptr, 1, 0) != vesk::Result::kNotImplemented) ++wrong;
        }
    };
    std::thread first(player, std::ref(a));
    std::thread second(player, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
