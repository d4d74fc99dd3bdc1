#pragma once
// A started engine over counting heap and page hooks, with the recording
// host installed first so that the port's rows lie over it; players that
// record their notifications; movies made with the test movie writer and the
// script compiler. At the end every block and page must be back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/SwfTestHooks.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/ResourceDoubles.h"

namespace vesk_test {

using swftest::Bytes;
using swftest::TestMovie;

inline Bytes Script(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << message;
    return block;
}

// Engine pages of 32768 bytes, aligned to their size.
class CountingPages {
public:
    CountingPages() {
        s_live = 0;
        vesk::Engine::SetPageAllocHook(32768, &Alloc, &Free);
    }
    // The setter refuses to clear the hook: the fields go back by hand.
    ~CountingPages() {
        vesk::EngineConfig::ms_pageSize = 0;
        vesk::EngineConfig::ms_pageAllocFunction = nullptr;
        vesk::EngineConfig::ms_pageFreeFunction = nullptr;
    }
    static long Live() { return s_live; }
    static void* Alloc(vesk::Player*) {
        ++s_live;
        return std::aligned_alloc(32768, 32768);
    }
    static void Free(void* page, vesk::Player*) {
        --s_live;
        std::free(page);
    }

private:
    static inline long s_live = 0;
};

// Records what the movie tells its player.
class RecordingPlayer : public vesk::Player {
public:
    void OnFrameIntervalChanged(unsigned long long interval) override { intervals.push_back(interval); }
    void OnMovieInfoLoaded(vesk::MovieInfo info) override { infos.push_back(info); }
    void OnEventListenerRegistered(const char16_t* name) override { listens.push_back(name); }
    void OnEventListenerUnregistered(const char16_t* name) override { unlistens.push_back(name); }

    std::vector<unsigned long long> intervals;
    std::vector<vesk::MovieInfo> infos;
    std::vector<std::u16string> listens, unlistens;
};

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        SwfTest_SetTraceSink(&Trace, this);
        vesk::Engine::SetFactory(&factory);
        EXPECT_EQ(vesk::Engine::Start(), 0);
    }
    ~PlayerTest() override {
        vesk::Engine::Shutdown();
        SwfTest_SetTraceSink(nullptr, nullptr);
        vesk::Engine::SetFactory(nullptr);
        EXPECT_EQ(CountingHooks::Live(), 0) << "middleware blocks left";
        EXPECT_EQ(CountingPages::Live(), 0) << "engine pages left";
    }
    static void Trace(void* user, const char* text) {
        auto* self = static_cast<PlayerTest*>(user);
        self->traces.push_back(text);
        if (self->onTrace) self->onTrace(text);
    }
    // Loads bytes kept by the fixture (the movie uses them in place).
    vesk::Result Load(vesk::Player& player, Bytes bytes) {
        movies.push_back(std::move(bytes));
        return player.GetPrivate()->LoadMovie(movies.back().data(), movies.back().size(), false);
    }
    vesk::Movie* MovieOf(vesk::Player& player) { return player.GetPrivate()->movie; }
    std::vector<std::string> TakeTraces() {
        std::vector<std::string> out;
        out.swap(traces);
        return out;
    }

    CountingHooks heap;
    CountingPages pages;
    CountingFactory factory;
    swf::RecordingHost host;
    std::vector<std::string> traces;
    std::function<void(const char*)> onTrace;
    std::vector<Bytes> movies;
};

}  // namespace vesk_test
