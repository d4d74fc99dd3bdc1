// Data providers and tweens on several threads at once (run under the
// thread sanitizer as well): two players whose movies ask their providers
// for records on every frame and tween a bound clip, each ticked on its own
// thread, while a third player loads and unloads a provider movie. Each
// provider is called only on its player's thread and handed back once.
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerController.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/ResourceDoubles.h"

namespace {

using swftest::Bytes;
using swftest::TestMovie;
using vesk::Player;

// Live pages, as the hooks below count them up and down from several threads.
std::atomic<long> g_providerPages{0};
void* ProviderPageAlloc(vesk::Player*) {
    ++g_providerPages;
    return std::aligned_alloc(32768, 32768);
}
void ProviderPageFree(void* page, vesk::Player*) {
    --g_providerPages;
    std::free(page);
}

// Six members per record, as a menu's list.
class Rows : public vesk::DataProvider {
public:
    // The counter belongs to the factory, which has to outlive its providers.
    explicit Rows(std::atomic<int>& calls) : m_calls(calls) {}
    std::int32_t GetLength() override { return 20; }
    DataResult Request(unsigned long index) override { return Request(index, 1); }
    DataResult Request(unsigned long start, unsigned long count) override {
        Check();
        vesk::ASArray rows(GetPlayer());
        // Stops at both the requested end and the list's 20: start 18 with count 5 gives rows 18
        // and 19.
        for (unsigned long i = start; i < start + count && i < 20; ++i) {
            vesk::ASObject row(GetPlayer());
            for (const char* name : {"id", "minutes", "rating", "plays", "level", "score"}) {
                vesk::ASValue value(GetPlayer());
                value.Set(double(i));
                row.SetVariable(name, value);
            }
            rows.Push(row);
        }
        return DataResult(kData, rows);
    }
    // The extra array is ignored; the plain range request does the work and the thread check.
    DataResult Request(unsigned long start, unsigned long count, const vesk::ASArray&) override {
        return Request(start, count);
    }

private:
    // Every call comes on the thread of the first.
    void Check() {
        ++m_calls;
        const std::thread::id self = std::this_thread::get_id();
        // A default id matches no running thread, so it marks that no call has come yet. m_thread
        // has neither lock nor atomic, so a call from a second thread is also a data race that the
        // thread sanitizer can report.
        if (m_thread == std::thread::id()) m_thread = self;
        EXPECT_EQ(m_thread, self);
    }
    std::atomic<int>& m_calls;
    std::thread::id m_thread;
};

class RowsFactory : public vesk_test::CountingFactory {
public:
    vesk::DataProvider* MakeDataProvider(vesk::Player*, const char16_t*) const override {
        // Several threads load movies at once and the factory's methods are const, so its counters
        // are atomic and mutable.
        ++made;
        return new Rows(calls);
    }
    // Overriding one Delete hides the base's other overloads, which the using declaration below
    // brings back.
    void Delete(vesk::DataProvider* provider) const override {
        ++deleted;
        delete provider;
    }
    using CountingFactory::Delete;
    mutable std::atomic<int> made{0}, deleted{0}, calls{0};
};

Bytes ListMovie() {
    Bytes script;
    std::string message;
    // The script makes one provider per load, then asks it for all 20 rows on each frame. The name
    // box that it gives the clip c is the one the test's tween looks for.
    EXPECT_TRUE(zwk::CompileScript("var p = new vesk.utils.DataProvider(\"rows\");"
                                   "c._veskDPSId = \"box\";"
                                   "this.onEnterFrame = function() { var r = p.request(0, 20); n = r.data.length; };",
                                   script, message))
        << message;
    const Bytes clip = TestMovie().ShowFrame().End().Tags();
    // The clip is placed before the script tag, because the script refers to it by the name c.
    return TestMovie(320, 240).Sprite(5, 1, clip).Place(1, 5, 0, 0, "c").Tag(12, script).ShowFrame().Finish();
}

TEST(ProviderThreads, TwoPlayersWithProvidersTickWhileAThirdLoads) {
    vesk::Engine::SetPageAllocHook(32768, &ProviderPageAlloc, &ProviderPageFree);
    // Declared outside the scope so that it outlives the engine and the players, which use it to
    // make and delete providers.
    RowsFactory factory;
    {
        vesk_test::RunningEngine engine(&factory);
        const Bytes movie = ListMovie();
        Player a, b, c;
        ASSERT_EQ(a.GetPrivate()->LoadMovie(movie.data(), movie.size(), false), 0);
        ASSERT_EQ(b.GetPrivate()->LoadMovie(movie.data(), movie.size(), false), 0);
        std::atomic<int> failures{0};
        auto ticker = [&](Player& p) {
            vesk::TweenInfo info;
            info.elementName = u"box";
            info.property = vesk::TweenInfo::kX;
            info.to = 100;
            info.duration = 0.5;
            // Looping keeps the tween going through the 100 ticks, so that it runs beside the
            // provider calls.
            info.loop = true;
            if (p.GetPlayerController()->CreateTween(info) != 0) ++failures;
            for (int i = 0; i < 100; ++i) {
                if (p.Tick(33000, Player::kTickCatchUp, 5) < 0 || p.Render() < 0) ++failures;
            }
            // Unloading on the ticking thread hands the provider back before the join, and so
            // before deleted is read.
            if (p.UnloadMovie() != 0) ++failures;
        };
        std::thread loader([&] {
            for (int i = 0; i < 20; ++i) {
                if (c.GetPrivate()->LoadMovie(movie.data(), movie.size(), false) < 0) ++failures;
                if (c.Tick(33000, Player::kTickCatchUp, 5) < 0) ++failures;
                if (c.UnloadMovie() != 0) ++failures;
            }
        });
        std::thread first(ticker, std::ref(a));
        std::thread second(ticker, std::ref(b));
        first.join();
        second.join();
        loader.join();
        EXPECT_EQ(failures.load(), 0);
        // One provider per load: two for the tickers and 20 for the loader. An equal number of
        // deletions shows that they were all handed back.
        EXPECT_EQ(factory.made.load(), 22);
        EXPECT_EQ(factory.deleted.load(), 22);
        // Two players times 100 ticks, with at least one request per tick; the third player's
        // calls come on top, so this is a lower bound.
        EXPECT_GE(factory.calls.load(), 200);
    }
    // Read after the scope has destroyed players and engine, when no page may still be out.
    EXPECT_EQ(g_providerPages.load(), 0);
    // Clears the static page settings, which would otherwise carry over into later tests.
    vesk::EngineConfig::ms_pageSize = 0;
    vesk::EngineConfig::ms_pageAllocFunction = nullptr;
    vesk::EngineConfig::ms_pageFreeFunction = nullptr;
}

}  // namespace
