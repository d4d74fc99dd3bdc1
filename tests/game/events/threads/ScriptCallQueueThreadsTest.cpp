// Stack-changing natives called off the main thread are queued while the main
// thread drains the queue at its updates: each call runs once, on the main
// thread, in the order each thread made them. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/scripting/ScriptManager.h"
#include "game/script/ApplicationNatives.h"

namespace {

TEST(ScriptCallQueueThreadsTest, CallsFromLoaderThreadsRunOnceOnTheMainThreadInOrder) {
    ScriptManager::Instance()->Init();
    SetScriptMainThread();
    constexpr int kThreads = 3;
    constexpr int kCalls = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);  // touched by the main thread only
    std::atomic<int> offMain{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t) {
        loaders.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                RunOnScriptMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    seen[t].push_back(i);
                });
            }
            ++finished;
        });
    }
    while (finished.load() < kThreads) RunQueuedScriptCalls();
    for (std::thread& loader : loaders) loader.join();
    RunQueuedScriptCalls();
    EXPECT_EQ(0, offMain.load());
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(size_t(kCalls), seen[t].size()) << t;
        for (int i = 0; i < kCalls; ++i) ASSERT_EQ(i, seen[t][i]) << t;
    }
    ClearScriptMainThread();
    ScriptManager::Instance()->Exit();
}

}  // namespace
