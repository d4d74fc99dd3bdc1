#pragma once
// How a thread that calls OSYieldThread again and again waits between its
// polls. A yield after real work is a plain yield. A thread that yields again
// within kPollGap of the last return is polling: plain yields for kSpinTime
// (short waits stay short), then sleeps from kFirstSleep doubling to
// kLongestSleep, the latest a poll notices a change. A poll of a value known
// not to change before some time (QuietUntil, read in each of the last two
// rounds) sleeps until then in one go. The clock is passed in: the policy is
// the same whatever the machine's load.
#include <chrono>

class OSPollPacing {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPollGap = std::chrono::microseconds(20);
    static constexpr Clock::duration kSpinTime = std::chrono::microseconds(50);
    static constexpr Clock::duration kFirstSleep = std::chrono::microseconds(25);
    static constexpr Clock::duration kLongestSleep = std::chrono::microseconds(250);

    struct Wait {
        enum Kind { Yield, SleepFor, SleepUntil } kind;
        Clock::duration duration;  // SleepFor
        Clock::time_point until;   // SleepUntil
    };

    // The polled value stays as it is until `when`.
    void QuietUntil(Clock::time_point when);
    // The wait of a yield entered at `now`.
    Wait Next(Clock::time_point now);
    // The yield returned at `now`.
    void Returned(Clock::time_point now) { lastReturn = now; }

private:
    Clock::time_point lastReturn;
    Clock::time_point streakStart;
    Clock::duration sleep{};
    Clock::time_point quietUntil;
    bool quietRead = false;    // QuietUntil since the last yield
    bool quietBefore = false;  // ... and before the yield before that
};
