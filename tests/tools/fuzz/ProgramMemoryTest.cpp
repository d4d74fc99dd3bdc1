// The fuzzing harnesses' memory rules: what the program would end on (a
// fatal error, a request its heaps cannot serve) and a request larger than
// the input can justify abort with a message naming it; inside the limit
// and after the rules end, requests are served as before.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <new>

#include "base/core/FatalError.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryAllocation.h"
#include "tools/fuzz/ProgramMemory.h"

namespace {

using fuzz::ProgramMemory;

// Kept from the optimiser: a request whose block nobody reads may go.
void* volatile gBlock = nullptr;

void Request(std::size_t bytes) {
    gBlock = ::operator new(bytes);
    ::operator delete(gBlock);
}

TEST(ProgramMemoryTest, FatalErrorIsAFinding) {
    EXPECT_DEATH(
        {
            ProgramMemory memory(16);
            MemoryAllocation::OutOfMemory(123, 0);
        },
        "halcfuzz: the program would end: Out of Memory \\(Heap: 0 Size: 123 bytes\\)");
}

// The end a format specifies for a bad file returns to the loader; any
// other fatal error is still a finding.
TEST(ProgramMemoryTest, SpecifiedEndReturnsToTheLoader) {
    {
        ProgramMemory memory(16, "Factory: could not create");
        FatalError("Factory: could not create\n\"%s\"", "NoSuchClass");
    }
    EXPECT_DEATH(
        {
            ProgramMemory memory(16, "Factory: could not create");
            MemoryAllocation::OutOfMemory(123, 0);
        },
        "halcfuzz: the program would end: Out of Memory");
    // Only while the rules live.
    EXPECT_DEATH(
        {
            { ProgramMemory memory(16, "Factory: could not create"); }
            ProgramMemory memory(16);
            FatalError("Factory: could not create\n\"%s\"", "NoSuchClass");
        },
        "halcfuzz: the program would end: Factory: could not create");
}

// With the program's heaps the request fails and ends the program; with the
// sanitizer's allocator the limit stops it first.
TEST(ProgramMemoryTest, RequestBeyondBothArenasIsAFinding) {
    EXPECT_DEATH(
        {
            ProgramMemory memory(16);
            Request(ProgramMemory::kArenaBytes + 1);
        },
        "halcfuzz: ");
}

TEST(ProgramMemoryTest, RequestLargerThanTheInputJustifiesIsAFinding) {
#if !defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "without the sanitizer the program's heaps answer";
#else
    EXPECT_DEATH(
        {
            ProgramMemory memory(1000);
            Request(ProgramMemory::RequestLimit(1000) + 1);
        },
        "halcfuzz: a request of 4258305 bytes for an input of 1000 bytes \\(at most 4258304\\)");
    // The limit grows with the input.
    ProgramMemory memory(1000);
    Request(ProgramMemory::RequestLimit(1000));
#endif
}

// Many blocks, each inside the limit, that together outgrow the arenas.
TEST(ProgramMemoryTest, LiveBytesBeyondTheArenasAreAFinding) {
#if !defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "without the sanitizer the program's heaps answer";
#else
    EXPECT_DEATH(
        {
            ProgramMemory memory(0);
            for (std::size_t held = 0; held <= ProgramMemory::kArenaBytes; held += ProgramMemory::kFixedBytes) {
                gBlock = ::operator new(ProgramMemory::kFixedBytes);
            }
        },
        "new live bytes for an input of 0 bytes: more than the loader's heap can spare \\(92274688\\)");
    // A loader drawing from one heap has that heap's budget: the sound heap's
    // 2 MB are outgrown by the first 4 MB block.
    EXPECT_DEATH(
        {
            ProgramMemory memory(0, nullptr, ProgramMemory::kSonderHeapBytes);
            gBlock = ::operator new(ProgramMemory::kFixedBytes);
        },
        "more than the loader's heap can spare \\(2097152\\)");
    // Freed blocks no longer count.
    ProgramMemory memory(0);
    for (std::size_t made = 0; made <= 2 * ProgramMemory::kArenaBytes; made += ProgramMemory::kFixedBytes) {
        Request(ProgramMemory::kFixedBytes);
    }
#endif
}

// Burns the process's CPU time for that many seconds.
void Spin(double seconds) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double end = now() + seconds;
    while (now() < end) {
    }
}

// Work past the time an input of its size may take is a finding (a load
// that grows with the square of its file); work inside it, or after the
// rules end, is not.
TEST(ProgramMemoryTest, WorkPastTheInputsTimeIsAFinding) {
    EXPECT_DEATH(
        {
            ProgramMemory memory(100, nullptr, 0, 0.1);
            Spin(3.0);
        },
        "halcfuzz: an input of 100 bytes took [0-9.]+ s of CPU time \\(at most 0.1\\): its work grows faster");
    {
        ProgramMemory memory(100, nullptr, 0, 0.2);
        Spin(0.05);
    }
    Spin(0.3);
}

TEST(ProgramMemoryTest, RulesEndWithTheirScope) {
    const FatalError::Handler before = FatalError::SetFatalErrorHandler(nullptr);
    FatalError::SetFatalErrorHandler(before);
    { ProgramMemory memory(0); }
    EXPECT_EQ(before, FatalError::SetFatalErrorHandler(before));
#if defined(HALC_HEAP_ASAN)
    Request(ProgramMemory::RequestLimit(0) + 1);
#endif
}

}  // namespace
