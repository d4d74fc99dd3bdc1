/*
 * Runs the gear containers beside std::vector shadows and checks growth steps, insertion anywhere,
 * arguments that refer into the container itself, and the release of memory. MemoryHooks records
 * the allocations the containers ask for, while Counted tracks construction and destruction.
 * Containers must be destroyed or cleared before hooks.live is checked, which is why several tests
 * put them in an inner block. The random positions come from fixed seeds, so a failing sequence
 * repeats.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/BaseVectorUtil.h"
#include "ui_middleware/gear/SacArray.h"

namespace {

using VeskGear::BaseSacVector;

// Counts live objects so that leaks, double destruction and moves into
// unconstructed slots show.
struct Counted {
    // Shared by the tests here and compared with absolute numbers, so a test that leaves an object
    // alive also upsets the ones after it.
    static inline int live = 0;
    int value = 0;
    int* alive = nullptr;
    Counted() : alive(new int(1)) { ++live; }
    explicit Counted(int v) : value(v), alive(new int(1)) { ++live; }
    Counted(const Counted& o) : value(o.value), alive(new int(*o.alive)) { ++live; }
    // Writes through the pointer the target already owns, so assigning to a slot that was never
    // constructed goes through garbage.
    Counted& operator=(const Counted& o) {
        value = o.value;
        *alive = *o.alive;
        return *this;
    }
    ~Counted() {
        delete alive;
        --live;
    }
};

TEST(BaseSacVector, AppendGrowsByHalfOnTheHook) {
    vesk_test::MemoryHooks hooks;
    auto* player = reinterpret_cast<vesk::Player*>(std::uintptr_t(0x40));
    {
        BaseSacVector<int> v{vesk::DefaultContainerInterface(player)};
        std::vector<std::uint32_t> capacities;
        for (int i = 0; i < 13; ++i) {
            std::uint32_t before = v.Capacity();
            v.PushBack(i);
            if (v.Capacity() != before) capacities.push_back(v.Capacity());
        }
        // Growth adds half the old capacity, rounded down, or just enough for the new element if
        // that is more: 1 + 0 is too small, so 2; then 2 + 1 = 3, 4 + 2 = 6, 9 + 4 = 13.
        EXPECT_EQ(capacities, (std::vector<std::uint32_t>{1, 2, 3, 4, 6, 9, 13}));
        ASSERT_EQ(hooks.calls.size(), 7u);
        EXPECT_EQ(hooks.calls.back().size, 13 * sizeof(int));
        EXPECT_EQ(hooks.calls.back().alignment, 8u);
        EXPECT_EQ(hooks.calls.back().player, player);
        for (int i = 0; i < 13; ++i) EXPECT_EQ(v[i], i);
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(BaseSacVector, ExactGrowAndClear) {
    vesk_test::MemoryHooks hooks;
    BaseSacVector<Counted> v;
    v.Grow(6, v.Size(), true);
    EXPECT_EQ(v.Capacity(), 6u);
    EXPECT_EQ(v.Size(), 0u);
    ASSERT_EQ(hooks.calls.size(), 1u);
    EXPECT_EQ(hooks.calls[0].size, 6 * sizeof(Counted));
    v.Resize(4);
    EXPECT_EQ(Counted::live, 4);
    v.Resize(1);
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(v.Capacity(), 6u);  // never shrinks
    v.Clear();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(v.Capacity(), 0u);
    EXPECT_TRUE(hooks.live.empty());
}

TEST(BaseSacVector, GapInsertsMatchStdVector) {
    vesk_test::MemoryHooks hooks;
    std::mt19937 rng(5);
    {
        BaseSacVector<Counted> v;
        std::vector<int> shadow;
        for (int i = 0; i < 300; ++i) {
            // The modulus is size + 1, so the position can equal the size and inserting at the end
            // is covered too.
            unsigned long at = rng() % (shadow.size() + 1);
            v.Insert(at, Counted(i));
            shadow.insert(shadow.begin() + long(at), i);
            ASSERT_EQ(v.Size(), shadow.size());
            // The temporary given to Insert is already gone, so a surplus means an element was
            // left undestroyed.
            ASSERT_EQ(Counted::live, int(shadow.size()));
        }
        // Inserting an element of the array itself.
        v.Insert(0, v[v.Size() - 1]);
        shadow.insert(shadow.begin(), shadow.back());
        for (std::size_t i = 0; i < shadow.size(); ++i) ASSERT_EQ(v[i].value, shadow[i]) << i;
        for (const Counted& c : v) ASSERT_EQ(*c.alive, 1);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_TRUE(hooks.live.empty());
}

TEST(BaseSacVector, AppendingAnElementOfAFullArrayCopiesItFirst) {
    vesk_test::MemoryHooks hooks;
    {
        BaseSacVector<Counted> v;
        // Exactly two slots force the third append to reallocate; with spare room the case would
        // not arise.
        v.Grow(2, v.Size(), true);
        v.PushBack(Counted(7));
        v.PushBack(Counted(8));
        ASSERT_EQ(v.Size(), v.Capacity());
        v.PushBack(v[0]);  // the growth moves v[0] away
        ASSERT_EQ(v.Size(), 3u);
        EXPECT_EQ(v[2].value, 7);
        for (const Counted& c : v) EXPECT_EQ(*c.alive, 1);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_TRUE(hooks.live.empty());
}

TEST(BaseVectorUtil, PointerArrayMovesWholePointers) {
    vesk_test::MemoryHooks hooks;
    std::mt19937 rng(9);
    {
        VeskGear::BaseVectorUtil<> v;
        std::vector<void*> shadow;
        // The product repeats the byte i eight times, 0xC8 in each byte for i = 200, so the
        // pointers are distinct.
        for (std::uintptr_t i = 1; i <= 200; ++i) {
            // Values with high bits set: a 4-byte move would lose them.
            void* value = reinterpret_cast<void*>(i * 0x0101010101010101ull);
            unsigned long at = rng() % (shadow.size() + 1);
            v.Insert(at, value);
            shadow.insert(shadow.begin() + long(at), value);
        }
        ASSERT_EQ(v.Size(), shadow.size());
        for (std::size_t i = 0; i < shadow.size(); ++i) ASSERT_EQ(v[i], shadow[i]);
        EXPECT_EQ(hooks.calls.back().size % sizeof(void*), 0u);
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(SacArray, ExactlyItsElements) {
    vesk_test::MemoryHooks hooks;
    {
        VeskGear::SacArray<Counted> a;
        a.Init(5);
        EXPECT_EQ(a.Size(), 5u);
        EXPECT_EQ(Counted::live, 5);
        ASSERT_EQ(hooks.calls.size(), 1u);
        EXPECT_EQ(hooks.calls[0].size, 5 * sizeof(Counted));
        EXPECT_EQ(a.end() - a.begin(), 5);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_TRUE(hooks.live.empty());
}

// The statement runs in a child process, so the exit does not end the test program. One int is
// requested, hence 4 bytes.
TEST(BaseSacVectorDeathTest, HookFailureIsTheOutOfMemoryError) {
    EXPECT_EXIT(
        {
            vesk_test::MemoryHooks hooks;
            hooks.fail = true;
            BaseSacVector<int> v;
            v.PushBack(1);
        },
        testing::ExitedWithCode(226), "Out of Memory \\(Heap: 4 Size: 4 bytes\\)");
}

}  // namespace
