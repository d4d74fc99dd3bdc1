#include "base/core/HangGuard.h"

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

}  // namespace

HangGuard::HangGuard(const char* what_, std::chrono::milliseconds limit_)
    : what(what_ != nullptr ? what_ : ""),
      limit(limit_ == kLimit ? limit_ * kHangGuardSlowdown : limit_),
      start(std::chrono::steady_clock::now()) {}

bool HangGuard::Applies() { return HostGetOptions().headless && OSHostIsMainThread(); }

void HangGuard::Check() const {
    if (std::chrono::steady_clock::now() - start <= limit || !Applies()) return;
    const double seconds = double(limit.count()) / 1000.0;
    FatalError("Headless run stuck: waited over %g s for %s", seconds, what.c_str());
}
