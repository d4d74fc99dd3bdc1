// Routing of requests by heap type, hint and algorithm; ownership on free; the
// out-of-memory loop; per-thread hint stacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <thread>
#include <vector>

#include "base/files/FileBuffer.h"
#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a macro and Clang through __has_feature. TEST_ASAN merges both
// and leaves out the checks that need operator new or data-sized requests to reach the heaps.
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_ASAN 1
#endif
#endif

namespace {

// A heap registered under a type for the length of a test.
class ScopedHeapType {
public:
    // The buffer is 64 bytes larger than the heap so that its start can be moved up to a 64-byte
    // boundary. Init is called only when pools are wanted; without it even small requests are
    // served as tree blocks.
    ScopedHeapType(unsigned type, unsigned size, bool pools) : type(type), memory(size + 64), heap("SCOPED", Base(), size) {
        if (pools) heap.Init();
        HeapManager::AddHeapType(type, &heap);
    }
    // The type is unregistered first, so that no request can be routed to the heap while it shuts
    // down. Leaks are ignored because a test may end with blocks still allocated.
    ~ScopedHeapType() {
        HeapManager::RemoveHeapType(type);
        heap.Exit(Heap::IgnoreLeaks);
    }
    Heap& Get() { return heap; }

private:
    void* Base() {
        // Rounds up to the next multiple of 64: 0x1010 + 63 = 0x104F, and clearing the low six
        // bits gives 0x1040.
        auto a = reinterpret_cast<std::uintptr_t>(memory.data());
        return reinterpret_cast<void*>((a + 63) & ~std::uintptr_t{63});
    }
    unsigned type;
    // Must stay declared before the heap: members are built in this order, so the buffer exists
    // when Base() is called, and they are destroyed in reverse, so the heap goes before its
    // memory.
    std::vector<unsigned char> memory;
    Heap heap;
};

// A heap type served by callbacks that count attempts and fail until told not to.
struct CountingType {
    // The state is static because the callbacks receive no object pointer; all types registered
    // with them share it.
    static std::atomic<int> attempts;
    static std::atomic<int> succeedFrom;  // attempt number (1-based) that succeeds; 0: never
    // Size and alignment are ignored. With succeedFrom = 2 the first attempt returns null, and the
    // second and later ones return the storage.
    static void* Allocate(unsigned long, unsigned) {
        int n = ++attempts;
        return succeedFrom != 0 && n >= succeedFrom ? static_cast<void*>(&storage) : nullptr;
    }
    static bool Contains(void* p) { return p == &storage; }
    static void Release(void*) { ++released; }
    static std::atomic<int> released;
    // Every success hands out this same block, so tests use its address only to recognise where a
    // pointer came from.
    alignas(16) static unsigned char storage[64];
};
std::atomic<int> CountingType::attempts{0};
std::atomic<int> CountingType::succeedFrom{0};
std::atomic<int> CountingType::released{0};
alignas(16) unsigned char CountingType::storage[64];

class ScopedCountingType {
public:
    // The counters are reset because they outlive each test. The type is registered with a null
    // heap, so its functions alone serve it.
    explicit ScopedCountingType(unsigned type) : type(type) {
        CountingType::attempts = 0;
        CountingType::succeedFrom = 0;
        CountingType::released = 0;
        HeapManager::HeapFunctions f;
        f.allocate = &CountingType::Allocate;
        f.contains = &CountingType::Contains;
        f.release = &CountingType::Release;
        HeapManager::DoAddHeapType(type, nullptr, f);
    }
    ~ScopedCountingType() { HeapManager::RemoveHeapType(type); }

private:
    unsigned type;
};

// Element size that a pool-served request got, 0 for a tree block.
unsigned PoolElementOf(Heap& heap, void* p) {
    // Room for 64 entries is enough for the few blocks these tests hold at a time; the loop below
    // stops at 64 even if more are reported.
    Heap::AllocationInfo info[64];
    unsigned n = heap.GetAllocations(info, 64, true);
    for (unsigned i = 0; i < n && i < 64; ++i) {
        // A pool element begins with a 4-byte tag and the caller gets the address behind it, hence
        // the + 4. A block that has been freed is not listed either, so 0 also means that p is no
        // longer allocated from a pool.
        if (info[i].isPoolBlock && static_cast<unsigned char*>(info[i].address) + 4 == p) return info[i].size;
    }
    return 0;
}

// Answers of the out-of-memory callback, one per call. When they run out the last one repeats, so
// {1} means retry for ever; the list must not be empty.
std::vector<int> gAnswers;
unsigned gCallbackCalls = 0;
// 0xFFFFFFFF means that the callback leaves the heap type as it is.
unsigned gRedirectTo = 0xFFFFFFFFu;
// Stands in for the program's out-of-memory handler: it counts its calls and may change the heap
// of the retry through the reference.
int ScriptedCallback(unsigned long, unsigned int& heapType) {
    unsigned i = gCallbackCalls++;
    if (gRedirectTo != 0xFFFFFFFFu) heapType = gRedirectTo;
    return i < gAnswers.size() ? gAnswers[i] : gAnswers.back();
}

// Installs the scripted callback around each test and provides type 7, whose allocations fail
// until a test sets succeedFrom. The answers are not reset, so each test sets its own before it
// allocates.
class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        gCallbackCalls = 0;
        gRedirectTo = 0xFFFFFFFFu;
        MemoryAllocation::outOfMemCallback = &ScriptedCallback;
    }
    void TearDown() override { MemoryAllocation::outOfMemCallback = nullptr; }
    // The hint covers only the request: everything else in the test allocates normally.
    static void* AllocInType7() {
        // Type 7 is both the current and the fallback heap. With 0 as the fallback the default
        // heap would serve the request, and the callback would never be asked.
        MemoryHint hint(7, 7);
        return MemoryAllocation::Alloc(10, nullptr, 0, false, 4);
    }
    ScopedCountingType type{7};
};

}  // namespace

// An unregistered type shows up as a null name and index -1. Of the first two heaps only the
// default one has pools, and the temporary type has size 0 because it has no memory of its own.
TEST(HeapManager, StartUpRegistersTheBuiltInHeaps) {
    EXPECT_STREQ(HeapManager::GetHeapStr(0), "DEFAULT");
    EXPECT_STREQ(HeapManager::GetHeapStr(1), "MEM2");
    EXPECT_STREQ(HeapManager::GetHeapStr(2), "TEMP");
    EXPECT_EQ(HeapManager::GetHeapStr(3), nullptr);
    EXPECT_EQ(HeapManager::GetHeapTypeIndex(3), -1);
    EXPECT_EQ(HeapManager::GetHeapType(0), 0u);
    EXPECT_TRUE(HeapManager::GetHeap(0)->ArePoolsEnabled());
    EXPECT_FALSE(HeapManager::GetHeap(1)->ArePoolsEnabled());
    EXPECT_EQ(HeapManager::GetTempHeapSize(), 0u);
}

// The element is the smallest power of two that holds the request plus its 4-byte tag and is no
// smaller than the alignment: 12 + 4 = 16 fits in 16, while 13 + 4 = 17 needs 32. The largest
// element is 256, so 253 bytes, or an alignment of 512, end up in a tree block.
TEST(HeapManager, DefaultAlgorithmRoutesSmallRequestsToPowerOfTwoPools) {
    ScopedHeapType scoped(6, 1 << 20, true);
    struct Case {
        unsigned long size;
        unsigned alignment;
        unsigned element;  // 0: tree block
    } cases[] = {{0, 4, 8},    {4, 4, 8},     {5, 4, 16},    {12, 4, 16},  {13, 4, 32},  {28, 4, 32},
                 {29, 4, 64},  {60, 4, 64},   {61, 4, 128},  {124, 4, 128}, {125, 4, 256}, {252, 4, 256},
                 {253, 4, 0},  {1, 32, 32},   {100, 256, 256}, {100, 512, 0}, {0, 16, 16}};
    for (const Case& c : cases) {
        void* p = HeapManager::Allocate(c.size, c.alignment, 6, AllocationDefault);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PoolElementOf(scoped.Get(), p), c.element) << "size " << c.size << " alignment " << c.alignment;
        // The alignment holds for the address given to the caller; the tag lies in the 4 bytes
        // before it.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u) << "size " << c.size;
        EXPECT_TRUE(HeapManager::Free(p));
    }
    EXPECT_TRUE(scoped.Get().CheckIntegrity());
}

// An alignment that is not a power of two counts as the next power of two:
// the element is never smaller than size + 4 (12 bytes at alignment 24 once
// got an 8-byte element from the thread cache and overwrote its neighbour).
TEST(HeapManager, AlignmentThatIsNotAPowerOfTwoGetsTheNextPowerOfTwoElement) {
    // Worked through for the first case: 12 + 4 = 16 bytes would fit an element of 16, but
    // alignment 24 counts as 32, so the element has 32 bytes.
    ScopedHeapType scoped(6, 1 << 20, true);
    Heap* def = HeapManager::GetHeap(0);
    struct Case {
        unsigned long size;
        unsigned alignment;
        unsigned element;
    } cases[] = {{12, 24, 32}, {4, 48, 64}, {40, 96, 128}, {100, 160, 256}};
    for (const Case& c : cases) {
        void* scopedBlock = HeapManager::Allocate(c.size, c.alignment, 6, AllocationDefault);
        ASSERT_NE(scopedBlock, nullptr);
        EXPECT_EQ(PoolElementOf(scoped.Get(), scopedBlock), c.element) << "size " << c.size << " alignment " << c.alignment;
        EXPECT_TRUE(HeapManager::Free(scopedBlock));
        // The default route: neighbours handed out one after the other keep their bytes.
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 8; ++i) {
            auto* p = static_cast<unsigned char*>(MemoryAllocation::Alloc(c.size, nullptr, 0, false, c.alignment));
            ASSERT_NE(p, nullptr);
            u32 tag = 0;
            std::memcpy(&tag, p - 4, sizeof tag);
            // The tag identifies the pool. Pools are numbered in steps of 8 bytes from 8 upwards,
            // so an element of 32 bytes belongs to pool 32 / 8 - 1 = 3.
            EXPECT_EQ(tag, def->GetPoolTag(c.element / 8 - 1)) << "size " << c.size << " alignment " << c.alignment;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.element, 0u);
            // Every block gets its own fill value, and the contents are read back only after all
            // eight are written, so a write past one element shows up in its neighbour.
            std::memset(p, i + 1, c.size);
            blocks.push_back(p);
        }
        for (int i = 0; i < 8; ++i) {
            for (unsigned long j = 0; j < c.size; ++j) ASSERT_EQ(blocks[i][j], i + 1) << "block " << i << " byte " << j;
        }
        for (unsigned char* p : blocks) MemoryAllocation::Free(p, false);
    }
    EXPECT_TRUE(scoped.Get().CheckIntegrity());
}

// With the default algorithm 8 bytes would go to a pool element of 16. The explicit algorithms
// search the tree instead, first fit from the low end of the heap and last fit from the high end,
// hence the order of the addresses.
TEST(HeapManager, FirstAndLastFitNeverUseThePools) {
    ScopedHeapType scoped(6, 1 << 16, true);
    void* low = HeapManager::Allocate(8, 4, 6, AllocationFirstFit);
    void* high = HeapManager::Allocate(8, 4, 6, AllocationLastFit);
    EXPECT_EQ(PoolElementOf(scoped.Get(), low), 0u);
    EXPECT_EQ(PoolElementOf(scoped.Get(), high), 0u);
    EXPECT_LT(low, high);
    HeapManager::Free(low);
    HeapManager::Free(high);
}

TEST(HeapManager, TemporaryTypeLandsInTheDefaultHeap) {
    void* p = HeapManager::Allocate(100, 4, 2, AllocationDefault);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(p));
    HeapManager::Free(p);
}

TEST(HeapManager, UnregisteredTypeGivesNull) {
    // A direct call to the manager has no fallback heap, so an unknown type simply yields null.
    EXPECT_EQ(HeapManager::Allocate(100, 4, 9, AllocationDefault), nullptr);
}

TEST(HeapManager, StatisticsOfTheSecondBankAreZeroAndUnknownTypesUntouched) {
    // A live block of 5000 bytes rules out that the zeros below merely come from an empty heap.
    void* p = HeapManager::Allocate(5000, 32, 1, AllocationDefault);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(HeapManager::GetHeap(1)->Owns(p));
    HeapManager::HeapStatistics stats{1, 2, 3};
    HeapManager::GetStatistics(1, stats);
    EXPECT_EQ(stats.totalBytes, 0u);
    EXPECT_EQ(stats.usedBytes, 0u);
    EXPECT_EQ(stats.largestFreeBytes, 0u);
    // For an unknown type the structure is not written, so a caller that did not initialise it
    // would read leftovers.
    HeapManager::HeapStatistics untouched{1, 2, 3};
    HeapManager::GetStatistics(3, untouched);
    EXPECT_EQ(untouched.totalBytes, 1u);
    EXPECT_EQ(untouched.usedBytes, 2u);
    EXPECT_EQ(untouched.largestFreeBytes, 3u);
    HeapManager::HeapStatistics def;
    HeapManager::GetStatistics(0, def);
    EXPECT_GT(def.totalBytes, 0u);
    // Unlike the statistics, the peak of this heap is tracked, and it covers more than the 5000
    // bytes requested.
    EXPECT_GT(HeapManager::GetPeakUsage(1), 5000u);
    HeapManager::Free(p);
}

TEST(HeapManager, FreeFindsTheOwningHeapWhateverTheCurrentHint) {
    ScopedHeapType vesk(4, 1 << 16, true);
    void* p = nullptr;
    {
        // The hint ends with this block, so the free further down runs with the default heap as
        // the current one. The owner therefore has to be found from the address.
        MemoryHint hint(4, 4);
        p = MemoryAllocation::Alloc(24, nullptr, 0, false, 4);
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PoolElementOf(vesk.Get(), p), 32u);
    EXPECT_EQ(MemoryHint::GetCurrentHeap(), 0u);
    MemoryAllocation::Free(p, false);
    // The element has gone back to its own pool and is no longer listed as allocated.
    EXPECT_EQ(PoolElementOf(vesk.Get(), p), 0u);
    unsigned total = 0, used = 0, largest = 0;
    // Freed elements leave their chunk allocated, so the heap counts as empty only after a purge
    // has given the chunks back.
    vesk.Get().Purge();
    vesk.Get().GetStatistics(total, used, largest);
    EXPECT_EQ(used, 0u);
}

// Callbacks are asked before the heaps registered earlier, and a thread's
// overrides before everything: a callback that claims a block of "DEFAULT"
// gets it, on every route a free can take.
namespace {
void* gClaimed = nullptr;
int gClaimedReleases = 0;
// Claims exactly one address, so all other frees made during the test still reach their real
// owner.
bool ClaimsOne(void* p) { return p == gClaimed; }
void CountRelease(void*) { ++gClaimedReleases; }
}  // namespace

TEST(HeapManager, CallbacksThatClaimADefaultBlockGetItsFree) {
    Heap* def = HeapManager::GetHeap(0);
    HeapManager::HeapFunctions claim;
    claim.contains = &ClaimsOne;
    claim.release = &CountRelease;
    // 0: a callback type in the table; 1: the same callbacks as an override.
    for (int where = 0; where < 2; ++where) {
        // 24 bytes come from a pool and 1000 from the tree, which are freed along different
        // routes.
        for (unsigned long size : {24ul, 1000ul}) {
            void* p = MemoryAllocation::Alloc(size, nullptr, 0, false, 16);
            ASSERT_TRUE(def->Owns(p));
            gClaimed = p;
            gClaimedReleases = 0;
            // The overrides belong to the calling thread; other threads do not see the entry made
            // here.
            HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
            ASSERT_NE(user, nullptr);
            if (where == 0) {
                HeapManager::DoAddHeapType(7, nullptr, claim);
            } else {
                user->functions[0] = claim;
                user->count = 1;
            }
            // 252 bytes is the largest request that a pool serves, so above it the ordinary free
            // can be used.
            if (size > 252) {
                MemoryAllocation::Free(p, false);
            } else {
                EXPECT_TRUE(HeapManager::Free(p));  // a pool element would stay in the thread's cache
            }
            EXPECT_EQ(gClaimedReleases, 1) << "size " << size << (where == 0 ? " (table)" : " (override)");
            // The claiming release function only counts, so the block must still be allocated in
            // the default heap.
            EXPECT_TRUE(def->Owns(p)) << "size " << size;
            if (where == 0) {
                HeapManager::RemoveHeapType(7);
            } else {
                user->functions[0] = HeapManager::HeapFunctions{};
                user->count = 0;
            }
            gClaimed = nullptr;
            // With the claim withdrawn, the same free now reaches the default heap and really
            // releases the block.
            MemoryAllocation::Free(p, false);
            EXPECT_FALSE(def->Owns(p));
        }
    }
    EXPECT_TRUE(def->CheckIntegrity());
}

// For memory that belongs to no heap Free returns false and FindHeapData returns null for both the
// heap and the functions.
TEST(HeapManager, MemoryThatNoHeapOwnsIsLeftToTheCLibrary) {
    int local = 0;
    EXPECT_FALSE(HeapManager::Free(&local));
    void* c = std::malloc(40);
    MemoryAllocation::Free(c, false);  // handed to free(): a sanitizer build reports a leak otherwise
    HeapManager::HeapFunctions* functions = nullptr;
    EXPECT_EQ(HeapManager::FindHeapData(&local, true, functions), nullptr);
    EXPECT_EQ(functions, nullptr);
}

// Unowned pointers are of two kinds. Those outside the heaps go to the C library, as in the test
// above, while those inside a heap's memory but not at the start of a live block are dropped,
// since the C library's free must not be given addresses it did not hand out.
TEST(HeapManager, ArenaPointersThatNoHeapOwnsAreIgnored) {
    auto* p = static_cast<unsigned char*>(HeapManager::Allocate(1000, 16, 0, AllocationDefault));
    ASSERT_NE(p, nullptr);
    MemoryAllocation::Free(p + 8, false);  // inside a block: never handed to free()
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(p));
    MemoryAllocation::Free(p, false);
    EXPECT_FALSE(HeapManager::GetHeap(0)->Owns(p));
    MemoryAllocation::Free(p, false);  // a second free is ignored as well
    EXPECT_TRUE(HeapManager::GetHeap(0)->CheckIntegrity());
}

TEST(HeapManager, CallbackTypesAllocateAndReleaseThroughTheirFunctions) {
    ScopedCountingType type(7);
    CountingType::succeedFrom = 1;
    void* p = HeapManager::Allocate(10, 4, 7, AllocationDefault);
    EXPECT_EQ(p, &CountingType::storage);
    HeapManager::HeapFunctions* functions = nullptr;
    // A callback type has no heap object, so null is returned here as well; only the functions
    // tell it apart from memory that nobody owns.
    EXPECT_EQ(HeapManager::FindHeapData(p, true, functions), nullptr);
    ASSERT_NE(functions, nullptr);
    EXPECT_TRUE(HeapManager::Free(p));
    EXPECT_EQ(CountingType::released, 1);
}

TEST(HeapManager, FallbackHeapServesWhatTheCurrentHeapCannot) {
    // The heap is smaller than the second request, so 10000 bytes cannot fit even when it is empty
    // and must come from fallback heap 0.
    ScopedHeapType small(6, 4096, false);
    void* fits = nullptr;
    void* tooBig = nullptr;
    {
        MemoryHint hint(6, 0);
        fits = MemoryAllocation::Alloc(1000, nullptr, 0, false, 4);
        tooBig = MemoryAllocation::Alloc(10000, nullptr, 0, false, 4);
    }
    EXPECT_TRUE(small.Get().Owns(fits));
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(tooBig));
    MemoryAllocation::Free(fits, false);
    MemoryAllocation::Free(tooBig, false);
}

// Pool chunks keep the memory of freed small blocks until a purge: a large
// request that finds no room purges the heaps concerned and tries once more
// before it gives up (Alloc) or refuses (TryAlloc).
TEST(HeapManager, MemoryFreedIntoThePoolsServesALargeRequestAfterAPurge) {
    constexpr unsigned kSize = 256 * 1024;
    ScopedHeapType heap(6, kSize, true);
    for (bool dataSized : {false, true}) {
#if defined(TEST_ASAN)
        if (dataSized) continue;  // the C library serves data-sized requests there
#endif
        SCOPED_TRACE(dataSized ? "TryAlloc" : "Alloc");
        std::vector<void*> small;
        {
            // The fallback is type 6 again, so the loop ends once this heap is full and does not
            // spill into the default heap. Each 40-byte request needs 40 + 4 bytes and so takes an
            // element of 64, at most 4096 of them in 256 KiB.
            MemoryHint hint(6, 6);
            while (void* p = MemoryAllocation::Alloc(40, nullptr, 0, false, 4)) small.push_back(p);
        }
        ASSERT_GT(small.size(), 1000u);
        for (void* p : small) MemoryAllocation::Free(p, false);
        void* large = nullptr;
        {
            MemoryHint hint(6, 6);
            // Half the heap in one piece cannot be found while the emptied chunks are still spread
            // over it.
            large = dataSized ? MemoryAllocation::TryAlloc(kSize / 2, 32) : MemoryAllocation::Alloc(kSize / 2, nullptr, 0, false, 32);
        }
        // Ownership is checked too, so that a block from another heap does not pass as success.
        EXPECT_TRUE(large != nullptr && heap.Get().Owns(large));
        MemoryAllocation::Free(large, false);
    }
}

// The callback is asked after a failed attempt. Both answers end the request with null: one
// attempt and one question.
TEST_F(OutOfMemory, AnswerZeroOrThreeGivesUpAtOnce) {
    for (int answer : {0, 3}) {
        gAnswers = {answer};
        gCallbackCalls = 0;
        CountingType::attempts = 0;
        EXPECT_EQ(AllocInType7(), nullptr);
        EXPECT_EQ(gCallbackCalls, 1u);
        EXPECT_EQ(CountingType::attempts, 1);
    }
}

TEST_F(OutOfMemory, AnswerTwoAllowsExactlyOneMoreRound) {
    // The request fails, 2 is answered, and the second attempt fails as well. Null is then
    // returned without another question, so the 1 in the script is never used.
    gAnswers = {2, 1};
    EXPECT_EQ(AllocInType7(), nullptr);
    EXPECT_EQ(gCallbackCalls, 1u);
    EXPECT_EQ(CountingType::attempts, 2);
    // The extra round's result is returned when it succeeds.
    gCallbackCalls = 0;
    CountingType::attempts = 0;
    CountingType::succeedFrom = 2;
    EXPECT_EQ(AllocInType7(), &CountingType::storage);
}

TEST_F(OutOfMemory, AnswerOneRetriesUntilSuccessOrAnotherAnswer) {
    // Each 1 buys another attempt, so three attempts fail and the third question is answered with
    // 0.
    gAnswers = {1, 1, 0};
    EXPECT_EQ(AllocInType7(), nullptr);
    EXPECT_EQ(gCallbackCalls, 3u);
    EXPECT_EQ(CountingType::attempts, 3);
    gCallbackCalls = 0;
    CountingType::attempts = 0;
    // The fourth attempt succeeds, so the callback is asked only after the three failures before
    // it.
    CountingType::succeedFrom = 4;
    gAnswers = {1};
    EXPECT_EQ(AllocInType7(), &CountingType::storage);
    EXPECT_EQ(gCallbackCalls, 3u);
}

TEST_F(OutOfMemory, EndlessRetryIsBounded) {
    gAnswers = {1};
    EXPECT_EQ(AllocInType7(), nullptr);
    // One question follows the first attempt and one each of the permitted retry rounds, after
    // which null is returned although the answer is still 1.
    EXPECT_EQ(gCallbackCalls, MemoryAllocation::kMaxRetryRounds + 1);
}

TEST_F(OutOfMemory, CallbackMayRedirectTheRetryToAnotherHeap) {
    gAnswers = {1};
    // The callback writes heap 0 through its reference parameter, so the retry leaves the failing
    // type 7 and succeeds in the default heap.
    gRedirectTo = 0;
    void* p = AllocInType7();
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(p));
    MemoryAllocation::Free(p, false);
}

// Sizes that come from data: a refusal is an answer to the caller, never the
// out-of-memory path (whose callback ends the game).
TEST_F(OutOfMemory, DataSizedRequestsGiveNullWithoutAskingTheCallback) {
    gAnswers = {1};
    // One byte above the limit is refused outright. The file buffer request after it asks for the
    // largest 32-bit size and is also answered with null.
    EXPECT_EQ(MemoryAllocation::TryAlloc(MemoryAllocation::kLargestRequest + 1, 16), nullptr);
    EXPECT_EQ(AllocFileBuffer(0xFFFFFFFFu), nullptr);
    u8* buffer = AllocFileBuffer(1000);
    ASSERT_NE(buffer, nullptr);
    // File buffers are aligned to 32 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 32, 0u);
    FreeFileBuffer(buffer);
#if !defined(TEST_ASAN)
    {
        MemoryHint hint(7, 7);
        EXPECT_EQ(MemoryAllocation::TryAlloc(10, 4), nullptr);
        // The refusal cost a single attempt. With succeedFrom = 2 the next request is attempt
        // number two and succeeds.
        EXPECT_EQ(CountingType::attempts, 1);
        CountingType::succeedFrom = 2;
        EXPECT_EQ(MemoryAllocation::TryAlloc(10, 4), &CountingType::storage);
    }
#endif
    EXPECT_EQ(gCallbackCalls, 0u);
}

// Heaps and algorithms are kept on separate stacks: two arguments push a heap with its fallback,
// one pushes an algorithm. Each scope removes its own entry when it ends, so the values return in
// reverse order.
TEST(MemoryHint, ScopesNestAndRestore) {
    EXPECT_EQ(MemoryHint::GetCurrentHeap(), 0u);
    {
        MemoryHint heap(1, 0);
        MemoryHint algorithm(AllocationLastFit);
        EXPECT_EQ(MemoryHint::GetCurrentHeap(), 1u);
        EXPECT_EQ(MemoryHint::GetFallbackHeap(), 0u);
        EXPECT_EQ(MemoryHint::GetAllocationAlgorithm(), AllocationLastFit);
        {
            MemoryHint inner(4, 1);
            EXPECT_EQ(MemoryHint::GetCurrentHeap(), 4u);
            EXPECT_EQ(MemoryHint::GetFallbackHeap(), 1u);
        }
        EXPECT_EQ(MemoryHint::GetCurrentHeap(), 1u);
    }
    EXPECT_EQ(MemoryHint::GetCurrentHeap(), 0u);
    EXPECT_EQ(MemoryHint::GetAllocationAlgorithm(), AllocationDefault);
}

TEST(MemoryHint, FifteenScopesFitAndTheSixteenthIsFatal) {
    // Re-run in a fresh process: other tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The base entry counts towards the depth, so 15 pushes give 16. The exit status tells the
    // outcomes apart: 226 is the fatal path, 1 a wrong depth, and 0 means that the sixteenth push
    // came back.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 15; ++i) MemoryHint::PushHeap(1, 0);
            if (MemoryHint::GetHeapDepth() != 16) _exit(1);
            MemoryHint::PushHeap(1, 0);
            _exit(0);
        },
        ::testing::ExitedWithCode(226), "heap hints nested too deep");
}

TEST(MemoryHint, PoppingTheBaseEntryIsFatal) {
    // Re-run in a fresh process: other tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each stack starts with one base entry, which supplies the default when no scope is open, so
    // a pop without a matching push must not remove it.
    EXPECT_EXIT(MemoryHint::PopHeap(), ::testing::ExitedWithCode(226), "pop of the base heap hint");
    EXPECT_EXIT(MemoryHint::PopAlgorithm(), ::testing::ExitedWithCode(226), "pop of the base algorithm hint");
}

TEST(MemoryHint, NewThreadStartsInTheDefaultHeap) {
    // Set in the parent thread only; the new thread must start with heap 0 and not inherit the 1.
    MemoryHint hint(1, 0);
    // 99 is not the number of a heap used here, so a value that the thread failed to write would
    // be noticed.
    unsigned seenHeap = 99, seenAfterPush = 99, seenFallback = 99;
    std::thread t([&] {
        seenHeap = MemoryHint::GetCurrentHeap();
        seenFallback = MemoryHint::GetFallbackHeap();
        MemoryHint inner(1, 1);  // a foreign thread gets its block on first push
        seenAfterPush = MemoryHint::GetCurrentHeap();
    });
    t.join();
    EXPECT_EQ(seenHeap, 0u);
    EXPECT_EQ(seenFallback, 0u);
    EXPECT_EQ(seenAfterPush, 1u);
    // The push and pop in the other thread left this thread's stack alone.
    EXPECT_EQ(MemoryHint::GetCurrentHeap(), 1u);
}

TEST(HeapManager, FourThreadsAllocateThroughTheManager) {
    // Atomic because all four threads count into it; the result is checked once they have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Threads 0 and 2 share heap 0 while 1 and 3 share heap 1, so each heap is used by two
            // threads at the same time.
            MemoryHint hint(t % 2, 0);
            std::vector<std::pair<unsigned char*, unsigned>> live;
            // A different fixed seed per thread gives each its own sequence, the same on every
            // run.
            unsigned seed = 77 + t;
            for (int i = 0; i < 20000; ++i) {
                seed = seed * 1103515245u + 12345u;
                // While fewer than 200 blocks are live, about two steps in three allocate; at 200
                // every step frees.
                if (live.size() < 200 && (seed >> 16) % 3 != 0) {
                    // The low bit of the seed picks the range: under 200 bytes, small enough for
                    // the pools of heap 0, or under 5000, mostly tree blocks. A size of 0 can
                    // occur too.
                    unsigned size = (seed >> 8) % ((seed & 1) ? 200 : 5000);
                    auto* p = static_cast<unsigned char*>(MemoryAllocation::Alloc(size, nullptr, 0, false, 16));
                    if (p == nullptr || reinterpret_cast<std::uintptr_t>(p) % 16 != 0) {
                        ++failures;
                        continue;
                    }
                    // Filled with the thread's number, so a block handed to two threads at once
                    // shows a foreign byte when it is checked before its free.
                    for (unsigned k = 0; k < size; ++k) p[k] = static_cast<unsigned char>(t);
                    live.emplace_back(p, size);
                } else if (!live.empty()) {
                    // A copy, not a reference: the entry is still needed as the search key when it
                    // is erased after the free.
                    auto [p, size] = live[(seed >> 4) % live.size()];
                    for (unsigned k = 0; k < size; ++k) {
                        if (p[k] != static_cast<unsigned char>(t)) {
                            ++failures;
                            break;
                        }
                    }
                    MemoryAllocation::Free(p, false);
                    live.erase(std::find(live.begin(), live.end(), std::make_pair(p, size)));
                }
            }
            for (auto& [p, size] : live) MemoryAllocation::Free(p, false);
        });
    }
    // The heaps are checked only after the join, when no thread is changing them any more.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(HeapManager::GetHeap(0)->CheckIntegrity());
    EXPECT_TRUE(HeapManager::GetHeap(1)->CheckIntegrity());
}

TEST(HeapManager, ASeventeenthTypeDoesNotFit) {
    // Re-run in a fresh process: other tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Twenty further types are more than the table of 16 can take, so the last ones are refused
    // with false and get no index. The check runs in a child process, which keeps the filled table
    // away from the other tests.
    EXPECT_EXIT(
        {
            bool lastAdded = true;
            for (unsigned type = 100; type < 120; ++type) lastAdded = HeapManager::AddHeapType(type, nullptr);
            _exit(HeapManager::GetNumHeapTypes() == 16 && !lastAdded && HeapManager::GetHeapTypeIndex(119) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#if !defined(TEST_ASAN)
TEST(GlobalNew, OperatorNewAllocatesFromTheHintedHeap) {
    char* a = new char[100];
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(a));
    // Plain new guarantees 16 bytes; a larger alignment is requested through the MemoryAlignment
    // argument below.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    delete[] a;
    char* b;
    {
        MemoryHint hint(1, 0);
        b = new (MemoryAlignment{512}) char[100];
    }
    EXPECT_TRUE(HeapManager::GetHeap(1)->Owns(b));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 512, 0u);
    // Deleted after the hint has ended, so the block must be traced to heap 1 by its address.
    delete[] b;
    int* zero = new int[0];
    // An empty array still gets a real block from the heap, so its pointer can be deleted like any
    // other.
    EXPECT_TRUE(HeapManager::GetHeap(0)->Owns(zero));
    delete[] zero;
}

TEST(GlobalNew, FailedNewEndsTheProgramWithTheOutOfMemoryMessage) {
    // Re-run in a fresh process: other tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both hints name the type that always fails, so new has nowhere else to turn. Status 226 with
    // the message means that new ended the program; 2 or 3 would mean that it returned. The
    // pattern is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(
        {
            ScopedCountingType type(7);
            MemoryHint hint(7, 7);
            volatile unsigned long size = 10;
            char* volatile p = new char[size];  // volatile: the allocation must really happen
            _exit(p == nullptr ? 2 : 3);
        },
        ::testing::ExitedWithCode(226), "Out of Memory \\(Heap: 7 Size: 10 bytes\\)");
}
#else
// In this build only the alignment is checked and not which heap owns the block.
TEST(GlobalNew, SanitizerBuildAlignsAlignedNew) {
    char* b = new (MemoryAlignment{512}) char[100];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 512, 0u);
    delete[] b;
}
#endif
