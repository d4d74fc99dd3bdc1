#pragma once
// Headless runs have nobody to end a wait that never ends (a start-up worker
// that never finishes, a disc read the drive holds for ever): on the main
// thread a wait that lasts over the limit in wall time ends the run as a
// fatal error naming what it waited for. In a window, and on other threads,
// waits are left alone: a person can end the run there.
#include <chrono>
#include <string>

class HangGuard {
public:
    // The default limit: 10 s (six times that in sanitised builds).
    static constexpr std::chrono::milliseconds kLimit{10000};

    // Starts timing the wait for `what` (copied).
    explicit HangGuard(const char* what, std::chrono::milliseconds limit = kLimit);

    // Once a wait pass: fatal "Headless run stuck: waited over N s for WHAT"
    // when the limit has passed (headless, main thread only).
    void Check() const;
    // Whether the guard would end the run on this thread at all.
    static bool Applies();

private:
    std::string what;
    std::chrono::milliseconds limit;
    std::chrono::steady_clock::time_point start;
};
