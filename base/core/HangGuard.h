#pragma once
// Headless runs have nobody to end a wait that never ends (a start-up worker
// that never finishes, a disc read the drive holds for ever): on the main
// thread a wait during which the rest of the process makes no progress for
// the limit ends the run as a fatal error naming what it waited for.
// Progress is CPU time spent by the other threads, so a loaded host that
// slows the awaited work down never fails a correct run. In a window, and on
// other threads, waits are left alone: a person can end the run there.
#include <chrono>
#include <string>

class HangGuard {
public:
    // The default limit: 10 s (six times that in sanitised builds).
    static constexpr std::chrono::milliseconds kLimit{10000};
    // Less than this much progress over a whole limit counts as none.
    static constexpr std::chrono::milliseconds kLeastProgress{1};
    // A monotonic measure of the work the waited-for threads do.
    using Progress = std::chrono::nanoseconds (*)();

    // Starts timing the wait for `what` (copied).
    explicit HangGuard(const char* what, std::chrono::milliseconds limit = kLimit, Progress progress = &OthersCpuTime);

    // Once a wait pass: fatal "Headless run stuck: waited over N s for WHAT"
    // when a whole limit of wall time has passed without progress (headless,
    // main thread only).
    void Check() const;
    // Whether the guard would end the run on this thread at all.
    static bool Applies();
    // CPU time of the process less the calling thread's.
    static std::chrono::nanoseconds OthersCpuTime();

private:
    std::string what;
    std::chrono::milliseconds limit;
    Progress progress;
    // The window being judged: since when, and the progress at its start.
    mutable std::chrono::steady_clock::time_point windowStart;
    mutable std::chrono::nanoseconds windowProgress;
};
