// Engine start and shutdown: counted, hooks required, state published and
// withdrawn, the page bitmap sized from the page hook.
#include <gtest/gtest.h>

#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/EngineState.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/SharedGradient.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/MemoryHooks.h"
#include "ui_middleware/ResourceDoubles.h"

namespace {

using vesk::Engine;

// Resources are keyed by file unless a key type is given, as it is for gradients. The untyped
// pointer lets caches of different types sit in one array.
template <typename T, typename Key = vesk::FileId>
void* Instance() {
    return vesk::SharedResourceTemplate<Key, T>::Cache::GetInstance();
}

// Compares nine pointers with the same expectation. AllPublished(false) asks that every one is
// null and is not the opposite of AllPublished(true): a half-published state fails both.
bool AllPublished(bool expected) {
    void* all[] = {Instance<vesk::ExternalTexture>(), Instance<vesk::FontDescriptor>(), Instance<vesk::SharedBuffer>(),
                   Instance<vesk::SharedGradient, vesk::GradientInfo>(), Instance<vesk::SharedTexture>(),
                   Instance<vesk::SharedSound>(), vesk::PoolAllocator::PageMarker::ms_instance,
                   vesk::StreamManager::AddressTable::ms_instance, vesk::g_singletonInitializer};
    for (void* p : all) {
        if ((p != nullptr) != expected) return false;
    }
    return true;
}

// Each test starts from a stopped engine without a page hook, and leaves it so.
class EngineStart : public ::testing::Test {
protected:
    // An engine left running by another test shows up here and not as a puzzling failure further
    // on.
    void SetUp() override { ASSERT_FALSE(Engine::IsInitialized()); }
    // Each Shutdown takes back one Start, so a test that stopped early with several starts
    // outstanding is unwound completely.
    void TearDown() override {
        while (Engine::IsInitialized()) Engine::Shutdown();
        // The setter refuses to clear the hook: the fields go back by hand.
        vesk::EngineConfig::ms_pageSize = 0;
        vesk::EngineConfig::ms_pageAllocFunction = nullptr;
        vesk::EngineConfig::ms_pageFreeFunction = nullptr;
    }
};

TEST_F(EngineStart, NeedsBothMemoryHooks) {
    ASSERT_FALSE(Engine::IsInitialized());
    EXPECT_EQ(Engine::Start(), -1);
    EXPECT_FALSE(Engine::IsInitialized());
    EXPECT_TRUE(AllPublished(false));
    vesk_test::CountingHooks hooks;
    // The failed attempt left no count behind, so the same call succeeds once the hooks are there.
    EXPECT_EQ(Engine::Start(), 0);
    EXPECT_TRUE(Engine::IsInitialized());
    Engine::Shutdown();
    EXPECT_FALSE(Engine::IsInitialized());
    EXPECT_EQ(hooks.Live(), 0);
}

TEST_F(EngineStart, CountedStartsShareOneStateAndTheLastShutdownClearsIt) {
    vesk_test::CountingHooks hooks;
    ASSERT_EQ(Engine::Start(), 0);
    // Remembered to show that a second Start shares this state and doesn't build another.
    void* block = vesk::g_singletonInitializer;
    EXPECT_TRUE(AllPublished(true));
    EXPECT_FALSE(vesk::PoolAllocator::PageMarker::ms_instance->HasBitmap());  // no page hook
    ASSERT_EQ(Engine::Start(), 0);
    EXPECT_EQ(vesk::g_singletonInitializer, block);
    EXPECT_EQ(Engine::SetFactory(nullptr), -1);  // running
    // The first of two shutdowns only lowers the count; everything has to stay published for the
    // remaining user.
    Engine::Shutdown();
    EXPECT_TRUE(Engine::IsInitialized());
    EXPECT_TRUE(AllPublished(true));
    Engine::Shutdown();
    EXPECT_FALSE(Engine::IsInitialized());
    EXPECT_TRUE(AllPublished(false));
    EXPECT_EQ(hooks.Live(), 0);
}

#ifdef NDEBUG
// An unmatched Shutdown must not leave a negative count that reads as running.
TEST_F(EngineStart, ShutdownWithoutStartDoesNothing) {
    Engine::Shutdown();
    EXPECT_FALSE(Engine::IsInitialized());
    vesk_test::CountingHooks hooks;
    EXPECT_EQ(Engine::Start(), 0);
    EXPECT_TRUE(AllPublished(true));
    Engine::Shutdown();
    EXPECT_FALSE(Engine::IsInitialized());
}
#else
// The death happens in a child process, so the engine in this process is still stopped afterwards.
TEST(EngineStartDeathTest, ShutdownWithoutStartIsCaughtInDebugBuilds) {
    EXPECT_DEATH(Engine::Shutdown(), "without a matching Start");
    EXPECT_FALSE(Engine::IsInitialized());
}
#endif

// aligned_alloc wants a size that is a multiple of the alignment; here the two are equal, and they
// match the page size given to the setter.
void* AllocPage(vesk::Player*) { return std::aligned_alloc(32768, 32768); }
void FreePage(void* page, vesk::Player*) { std::free(page); }

TEST_F(EngineStart, PageHookGivesOneLeafOf16384BytesOnTheFirstMark) {
    vesk_test::MemoryHooks hooks;
    ASSERT_EQ(Engine::SetPageAllocHook(32768, &AllocPage, &FreePage), 0);
    ASSERT_EQ(Engine::Start(), 0);
    auto* marker = vesk::PoolAllocator::PageMarker::ms_instance;
    ASSERT_TRUE(marker->HasBitmap());
    // Start has already made allocations of its own, so only the growth from here on is counted.
    // One leaf of 16384 bytes has 131072 bits; at one bit for a 32768-byte page that spans 2^32
    // bytes of addresses.
    std::size_t before = hooks.calls.size();
    void* page = AllocPage(nullptr);
    ASSERT_TRUE(marker->Mark(page));
    ASSERT_EQ(hooks.calls.size(), before + 1);
    EXPECT_EQ(hooks.calls.back().size, 16384u);
    EXPECT_TRUE(marker->IsMarked(page));
    Engine::Shutdown();
    EXPECT_TRUE(hooks.live.empty());
    // The test took this page directly from the function, so it gives it back itself, once the
    // marker that was told of it is gone.
    FreePage(page, nullptr);
}

TEST_F(EngineStart, ARefusedBlockPublishesNothing) {
    vesk_test::MemoryHooks hooks;
    // Makes the hook refuse, so Start fails for want of memory although both hooks are set.
    hooks.fail = true;
    EXPECT_EQ(Engine::Start(), -1);
    EXPECT_FALSE(Engine::IsInitialized());
    EXPECT_TRUE(AllPublished(false));
}

TEST_F(EngineStart, AResourceOutlivingTheEngineSkipsItsCache) {
    vesk_test::CountingHooks hooks;
    ASSERT_EQ(Engine::Start(), 0);
    vesk::FileId id;
    {
        // The player is needed only to resolve the id. The scope ends it before the engine is shut
        // down, while the id lives on.
        vesk::Player player;
        vesk::FileId::Resolve(&player, vesk::Player::kTexture, "late", id);
    }
    auto late = vesk::SharedTexture::Get(id);
    Engine::Shutdown();
    // The last reference goes after the shutdown, when the cache pointer has been cleared; the
    // release has to notice that and still free the resource.
    late = {};  // finds no cache; must not touch freed memory
    // Emptied before the count is read, so that nothing the id holds is taken for a leak.
    id = vesk::FileId();
    EXPECT_EQ(hooks.Live(), 0);
}

}  // namespace
