#pragma once
// The program's memory rules around one fuzzing input, for the targets that
// run the program's own loaders. The program ends itself when a request
// fails ("Out of Memory", a fatal error); a harness must see that as a
// finding, not as a refusal. While a ProgramMemory lives:
// - every fatal error aborts, naming its message (the program would end),
//   but for the one end a loader's format specifies for a bad file (a cast
//   naming a class the program does not know): that message starting with
//   `specifiedEnd` returns from the handler, as the fatal screen's handler
//   may, and the loader goes on without the object;
// - with AddressSanitizer (which replaces the program's heaps, so a request
//   never fails there), every single request larger than
//       RequestLimit(input) = kFixedBytes + kBytesPerInputByte * input bytes
//   aborts, and so do more new live memory than the budget: the heap the
//   loader draws from (kDefaultHeapBytes, kMem2Bytes, kSonderHeapBytes) or,
//   by default, both console arenas (kArenaBytes): a loader may size a buffer by what the file holds (a
//   picture's pixels, an unpacked member) but not by a count the file only
//   claims. Without the sanitizer the program's own heaps answer: a request
//   they cannot serve reaches the fatal error.
// - the process's CPU time while it lives (every thread's) is at most
//       TimeLimit(input) = kFixedSeconds + kSecondsPerInputByte * input bytes,
//   in every build: a load whose work grows faster than what its file holds
//   (a sort after every record, a walk of a chain per reference) ends past
//   it and is a finding. CPU time, so that a busy machine makes none.
// One at a time per process; requests on every thread count while it lives.
#include <cstddef>

#include "base/core/FatalError.h"
#include "platform/os/OSMemory.h"

namespace fuzz {

class ProgramMemory {
public:
    static constexpr std::size_t kFixedBytes = std::size_t(4) << 20;
    static constexpr std::size_t kBytesPerInputByte = 64;
    static constexpr std::size_t kArenaBytes = std::size_t(OS_MEM1_DEFAULT_SIZE) + OS_MEM2_DEFAULT_SIZE;
    // The budgets of the heaps a loader may draw from.
    static constexpr std::size_t kDefaultHeapBytes = std::size_t(24) << 20;
    static constexpr std::size_t kMem2Bytes = std::size_t(OS_MEM2_DEFAULT_SIZE);
    static constexpr std::size_t kSonderHeapBytes = std::size_t(2) << 20;

    static std::size_t RequestLimit(std::size_t inputBytes) { return kFixedBytes + kBytesPerInputByte * inputBytes; }

    // What the game's loaders, the sound and the UI host cost before the
    // input's own work, under the sanitizers, with room to spare; then 20 KB
    // a second, far below what a load linear in its file reaches.
    static constexpr double kFixedSeconds = 8.0;
    static constexpr double kSecondsPerInputByte = 50e-6;
    static double TimeLimit(std::size_t inputBytes) { return kFixedSeconds + kSecondsPerInputByte * double(inputBytes); }

    // `liveBudget`: the new live bytes allowed while it lives (0: kArenaBytes);
    // `seconds`: the CPU time allowed (0: TimeLimit(inputBytes)).
    explicit ProgramMemory(std::size_t inputBytes, const char* specifiedEnd = nullptr, std::size_t liveBudget = 0,
                           double seconds = 0.0);
    ~ProgramMemory();
    ProgramMemory(const ProgramMemory&) = delete;
    ProgramMemory& operator=(const ProgramMemory&) = delete;

    // While one lives, requests are not counted: for what the program sets up
    // once at start-up (a host a loader keeps between inputs), not for the
    // input's own work.
    class Untracked {
    public:
        Untracked();
        ~Untracked();
        Untracked(const Untracked&) = delete;
        Untracked& operator=(const Untracked&) = delete;

    private:
        std::size_t limit;
    };

private:
    FatalError::Handler previous;
};

}  // namespace fuzz
