#include "platform/sonder/SonderTime.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> s_Fixed{false};
std::atomic<u32> s_Ms{0};
}  // namespace

u32 SDR_ms_count() {
    if (s_Fixed.load(std::memory_order_acquire)) return s_Ms.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return u32(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SDR_set_ms_count(u32 ms) {
    s_Ms.store(ms, std::memory_order_relaxed);
    s_Fixed.store(true, std::memory_order_release);
}

void SDR_ms_count_use_host() { s_Fixed.store(false, std::memory_order_release); }

u32 SDR_us_count() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return u32(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}
