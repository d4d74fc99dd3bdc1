#include "base/core/HangGuard.h"

#include <time.h>

#include "base/core/FatalError.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSHost.h"

namespace {

// Sanitised builds run several times slower, and the test suite runs many of
// them side by side: the default limit is meant for a hang, not a slow host.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kHangGuardSlowdown = 6;
#else
constexpr int kHangGuardSlowdown = 1;
#endif

std::chrono::nanoseconds CpuClock(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return std::chrono::nanoseconds(0);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

HangGuard::HangGuard(const char* what_, std::chrono::milliseconds limit_, Progress progress_)
    : what(what_ != nullptr ? what_ : ""),
      limit(limit_ == kLimit ? limit_ * kHangGuardSlowdown : limit_),
      progress(progress_ != nullptr ? progress_ : &OthersCpuTime),
      windowStart(std::chrono::steady_clock::now()),
      windowProgress(Applies() ? progress() : std::chrono::nanoseconds(0)) {}

bool HangGuard::Applies() { return HostGetOptions().headless && OSHostIsMainThread(); }

std::chrono::nanoseconds HangGuard::OthersCpuTime() {
    const std::chrono::nanoseconds own = CpuClock(CLOCK_THREAD_CPUTIME_ID);
    return CpuClock(CLOCK_PROCESS_CPUTIME_ID) - own;
}

void HangGuard::Check() const {
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart <= limit || !Applies()) return;
    // A window has passed: judged by the progress made in it, then a new one.
    const std::chrono::nanoseconds reached = progress();
    if (reached - windowProgress >= kLeastProgress) {
        windowStart = now;
        windowProgress = reached;
        return;
    }
    const double seconds = double(limit.count()) / 1000.0;
    FatalError("Headless run stuck: waited over %g s for %s", seconds, what.c_str());
}
