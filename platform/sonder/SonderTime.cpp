#include "platform/sonder/SonderTime.h"

#include <atomic>
#include <chrono>

#include "platform/audio/AudioHost.h"

namespace {
// Counted from the set point in frames, so that no rounding accumulates.
std::atomic<bool> s_Fixed{false};
std::atomic<u64> s_BaseMs{0};
std::atomic<u64> s_Frames{0};
constexpr u64 MixRate = 32028;

// The host clock's time since the counters' first use: they start at 0, so a
// run meets the 32-bit wrap only after 49.7 days of its own, whatever the
// host's uptime.
std::chrono::steady_clock::duration SinceFirstUse() {
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - origin;
}
}  // namespace

u32 SDR_ms_count() {
    if (s_Fixed.load(std::memory_order_acquire)) {
        return u32(s_BaseMs.load(std::memory_order_relaxed) + s_Frames.load(std::memory_order_relaxed) * 1000 / MixRate);
    }
    if (AudioHostStepped()) return AudioHostMs();
    return u32(std::chrono::duration_cast<std::chrono::milliseconds>(SinceFirstUse()).count());
}

u32 SDR_us_count() {
    if (s_Fixed.load(std::memory_order_acquire)) {
        return u32(s_BaseMs.load(std::memory_order_relaxed) * 1000 +
                   s_Frames.load(std::memory_order_relaxed) * 1000000 / MixRate);
    }
    if (AudioHostStepped()) return AudioHostMs() * 1000u;
    return u32(std::chrono::duration_cast<std::chrono::microseconds>(SinceFirstUse()).count());
}

void SDR_set_ms_count(u32 ms) {
    s_BaseMs.store(ms, std::memory_order_relaxed);
    s_Frames.store(0, std::memory_order_relaxed);
    s_Fixed.store(true, std::memory_order_release);
}

void SDR_ms_count_use_host() { s_Fixed.store(false, std::memory_order_release); }

void SDR_advance_mixed_frames(u32 frames) {
    if (s_Fixed.load(std::memory_order_acquire)) s_Frames.fetch_add(frames, std::memory_order_relaxed);
}
