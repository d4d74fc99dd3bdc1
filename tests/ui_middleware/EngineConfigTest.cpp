/*
 * Checks the engine-wide settings that a game makes before it starts the engine: the factory, the
 * page hooks and the memory hooks. The setters write to static fields shared by the whole process,
 * and they refuse to while the engine counts as running, which the tests fake by moving the start
 * count. The fixture therefore puts every such field back after a test. The last tests follow an
 * allocation through the stub to the hook, and check the fatal exit without a hook and the sign
 * rule of Result.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/gear/AutoLock.h"

namespace {

using vesk::Engine;
using vesk::EngineConfig;
using vesk::Result;

// These functions matter for their addresses. The second pair differs from the first so that a
// test can tell a refused change from an accepted one.
void* PageAlloc(vesk::Player*) { return nullptr; }
void PageFree(void*, vesk::Player*) {}
void* OtherPageAlloc(vesk::Player*) { return nullptr; }
void OtherPageFree(void*, vesk::Player*) {}
void* Alloc(std::uint32_t, std::uint32_t, vesk::Player*, const Engine::AllocInfo&) { return nullptr; }
void Free(void*) {}
void Log(Engine::LogChannel, const char*) {}
void Assert(const char*, const char*, const char*, std::int32_t) {}

class GameFactory : public vesk::Factory {};

// Moves the start count as the engine's start and shutdown will.
void SetRunning(bool running) {
    // The count is shared engine state, so it is changed under the engine's mutex, which the guard
    // releases on return.
    VeskGear::AutoLock<VeskGear::BlockingLock> hold(vesk::g_mutex);
    vesk::g_nbOfStartEngineCalls = running ? 1 : 0;
}

class EngineConfigTest : public testing::Test {
protected:
    // The engine has to count as stopped first, because the setters refuse while it runs. The page
    // fields are written directly because the page setter turns down size 0.
    void TearDown() override {
        SetRunning(false);
        Engine::SetFactory(nullptr);
        Engine::SetMemAllocHook(nullptr, nullptr);
        EngineConfig::ms_pageSize = 0;
        EngineConfig::ms_pageAllocFunction = nullptr;
        EngineConfig::ms_pageFreeFunction = nullptr;
    }
};

TEST_F(EngineConfigTest, FactoryDefaultsToTheNullFactory) {
    EXPECT_EQ(Engine::GetFactory(), &vesk::NullObject::GetInstance<vesk::Factory>());
    EXPECT_EQ(Engine::GetFactory()->MakeDataProvider(nullptr, u"anything"), nullptr);
    GameFactory game;
    EXPECT_EQ(Engine::SetFactory(&game), 0);
    EXPECT_EQ(Engine::GetFactory(), &game);
    // The factory is kept by address, so it is withdrawn while game still exists; TearDown would
    // come only after this local is gone.
    EXPECT_EQ(Engine::SetFactory(nullptr), 0);
    EXPECT_EQ(Engine::GetFactory(), &vesk::NullObject::GetInstance<vesk::Factory>());
}

// One call of the page hook setter with the answer it gives on a stopped engine. The table shifts
// 1ul by 32, so unsigned long must be wider than 32 bits.
struct PageCase {
    unsigned long pageSize;
    bool withAlloc;
    bool withFree;
    std::int32_t expected;
};

TEST_F(EngineConfigTest, PageHookSetterTableStoppedAndRunning) {
    // Accepted sizes are powers of two from 4096 up to 2^31. 12288 is refused although it is three
    // times 4096. The functions come as a pair: both or neither will do, one alone won't, and
    // leaving both out doesn't excuse a bad size such as 0.
    const PageCase cases[] = {
        {2048, true, true, -1},         {4096, true, true, 0},          {12288, true, true, -1},
        {32768, true, true, 0},         {1ul << 31, true, true, 0},     {1ul << 32, true, true, -1},
        {32768, false, true, -1},       {32768, true, false, -1},       {32768, false, false, 0},
        {0, false, false, -1},          {4097, true, true, -1},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page size " << c.pageSize << " alloc " << c.withAlloc << " free "
                                        << c.withFree);
        // A known configuration to compare against.
        ASSERT_EQ(Engine::SetPageAllocHook(8192, &PageAlloc, &PageFree), 0);
        // The offered functions differ from the ones just set, so the fields show whether the call
        // took effect.
        Result stopped = Engine::SetPageAllocHook(c.pageSize, c.withAlloc ? &OtherPageAlloc : nullptr,
                                                  c.withFree ? &OtherPageFree : nullptr);
        EXPECT_EQ(stopped, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(EngineConfig::ms_pageSize, c.pageSize);
            EXPECT_EQ(EngineConfig::ms_pageAllocFunction, c.withAlloc ? &OtherPageAlloc : nullptr);
            // A valid size with no functions is accepted yet doesn't count as having a hook.
            EXPECT_EQ(EngineConfig::HasPageAllocHook(), c.withAlloc);
        } else {
            // A refusal has to leave all three fields as they were, not just the one at fault.
            EXPECT_EQ(EngineConfig::ms_pageSize, 8192u);
            EXPECT_EQ(EngineConfig::ms_pageAllocFunction, &PageAlloc);
            EXPECT_EQ(EngineConfig::ms_pageFreeFunction, &PageFree);
        }

        // An accepted case has replaced the known configuration, so it is set again before the
        // running check. While the engine runs, even the valid cases give -1 and change nothing.
        ASSERT_EQ(Engine::SetPageAllocHook(8192, &PageAlloc, &PageFree), 0);
        SetRunning(true);
        EXPECT_EQ(Engine::SetPageAllocHook(c.pageSize, c.withAlloc ? &OtherPageAlloc : nullptr,
                                           c.withFree ? &OtherPageFree : nullptr),
                  -1);
        EXPECT_EQ(EngineConfig::ms_pageSize, 8192u);
        EXPECT_EQ(EngineConfig::ms_pageAllocFunction, &PageAlloc);
        SetRunning(false);
    }
}

TEST_F(EngineConfigTest, MemoryHookPairs) {
    // Half a pair is refused before anything is stored, so memory can't be allocated by one owner
    // and freed by another.
    EXPECT_EQ(Engine::SetMemAllocHook(&Alloc, nullptr), -1);
    EXPECT_EQ(Engine::SetMemAllocHook(nullptr, &Free), -1);
    EXPECT_EQ(EngineConfig::ms_memAllocFunction, nullptr);
    EXPECT_EQ(Engine::SetMemAllocHook(&Alloc, &Free), 0);
    EXPECT_EQ(EngineConfig::ms_memAllocFunction, &Alloc);
    EXPECT_EQ(EngineConfig::ms_memFreeFunction, &Free);

    SetRunning(true);
    // Clearing counts as a change too, and is refused on a running engine just like setting.
    EXPECT_EQ(Engine::SetMemAllocHook(nullptr, nullptr), -1);
    GameFactory game;
    EXPECT_EQ(Engine::SetFactory(&game), -1);
    EXPECT_EQ(Engine::GetFactory(), &vesk::NullObject::GetInstance<vesk::Factory>());
    EXPECT_EQ(EngineConfig::ms_memAllocFunction, &Alloc);
    EXPECT_TRUE(Engine::IsInitialized());
    SetRunning(false);
    EXPECT_FALSE(Engine::IsInitialized());

    EXPECT_EQ(Engine::SetMemAllocHook(nullptr, nullptr), 0);
    EXPECT_EQ(EngineConfig::ms_memAllocFunction, nullptr);
    EXPECT_EQ(EngineConfig::ms_memFreeFunction, nullptr);
}

TEST_F(EngineConfigTest, LogAndAssertSettersAreNotAvailableInEitherState) {
    for (bool running : {false, true}) {
        SetRunning(running);
        // The answer is -20 whatever the argument or state, so it doesn't depend on the running
        // check that gives -1 elsewhere.
        EXPECT_EQ(Engine::SetLogHook(&Log), -20);
        EXPECT_EQ(Engine::SetLogHook(nullptr), -20);
        EXPECT_EQ(Engine::SetLogFilter(0xFFFF), -20);
        EXPECT_EQ(Engine::SetAssertHook(&Assert), -20);
    }
}

TEST_F(EngineConfigTest, StubPassesEverythingThroughToTheHook) {
    vesk_test::MemoryHooks hooks;
    // An invented address: it is only passed along and compared, and must not be dereferenced.
    auto* player = reinterpret_cast<vesk::Player*>(std::uintptr_t(0x1234));
    static const char kFile[] = "Movie.cpp";
    void* block = vesk::MemAllocStub::AllocAligned(100, 16, player, kFile, 77);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(hooks.calls.size(), 1u);
    EXPECT_EQ(hooks.calls[0].size, 100u);
    EXPECT_EQ(hooks.calls[0].alignment, 16u);
    EXPECT_EQ(hooks.calls[0].player, player);
    // Compares pointers, not text: the hook gets the caller's own file string.
    EXPECT_EQ(hooks.calls[0].file, kFile);
    EXPECT_EQ(hooks.calls[0].line, 77u);

    void* engineWide = vesk::MemAllocStub::AllocAligned(8, 8, nullptr, nullptr, 0);
    ASSERT_EQ(hooks.calls.size(), 2u);
    EXPECT_EQ(hooks.calls[1].player, nullptr);
    EXPECT_EQ(hooks.calls[1].file, nullptr);
    EXPECT_EQ(hooks.calls[1].line, 0u);

    // Sizes the hook must never see.
    EXPECT_EQ(vesk::MemAllocStub::AllocAligned(0, 8, nullptr, nullptr, 0), nullptr);
    // The hook takes a 32-bit size. Cut to 32 bits, 2^32 would become 0 and 2^32 + 16 would become
    // 16, a block far too small, so the size must be checked before it is narrowed.
    EXPECT_EQ(vesk::MemAllocStub::AllocAligned(1ul << 32, 8, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vesk::MemAllocStub::AllocAligned((1ul << 32) + 16, 8, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(hooks.calls.size(), 2u);

    // Freeing null stops in the stub, so a hook doesn't have to handle it.
    vesk::MemAllocStub::Free(nullptr);
    EXPECT_TRUE(hooks.frees.empty());
    vesk::MemAllocStub::Free(block);
    vesk::MemAllocStub::Free(engineWide);
    ASSERT_EQ(hooks.frees.size(), 2u);
    EXPECT_EQ(hooks.frees[0], block);
}

TEST(EngineConfigDeathTest, AllocatingBeforeTheHookIsSetIsFatal) {
    // Runs in a child process, so the exit with code 226 leaves the other tests alone. The text
    // must appear in what the child writes to its error output.
    EXPECT_EXIT(vesk::MemAllocStub::AllocAligned(16, 8, nullptr, nullptr, 0), testing::ExitedWithCode(226),
                "allocation hook");
}

TEST(ResultTest, FailureIsBelowZero) {
    EXPECT_FALSE(Result(0).HasFailed());
    // Values above zero are successes that carry a number; only negative ones are failures.
    EXPECT_FALSE(Result(3).HasFailed());
    EXPECT_TRUE(Result(-1).HasFailed());
    Result copy = Result(-34);
    EXPECT_EQ(std::int32_t(copy), -34);
}

}  // namespace
