/*
 * Keeps the numbered preferences in an array of atomics, filled with defaults once by whichever
 * call comes first. Start-up, get and set ensure that before going on; shutdown writes the
 * defaults again.
 */
#include "platform/sonder/SonderStartup.h"

#include <array>
#include <atomic>

#include "platform/sonder/SonderLock.h"

namespace {

constexpr s32 DefaultStreamBuffer = 64 * 1024;

std::array<std::atomic<s32>, SDR_PREFERENCE_COUNT> s_Preferences{};
std::atomic<bool> s_Defaults{false};

void SetDefaults() {
    for (auto& p : s_Preferences) p.store(0);
    s_Preferences[SDR_STREAM_BUFFER_PREFERENCE].store(DefaultStreamBuffer);
}

// Preferences may be read or set before start-up.
void EnsureDefaults() {
    if (s_Defaults.load(std::memory_order_acquire)) return;
    const SonderLock lock;
    // Another thread may have filled the table while this one waited for the lock; filling it
    // again would wipe a preference set since.
    if (s_Defaults.load(std::memory_order_relaxed)) return;
    SetDefaults();
    // Stored last, with release, so a thread that sees true without the lock also sees the
    // defaults.
    s_Defaults.store(true, std::memory_order_release);
}

bool Valid(s32 number) { return number >= 0 && number < SDR_PREFERENCE_COUNT; }

}  // namespace

s32 SDR_startup() {
    EnsureDefaults();
    return 1;
}

void SDR_shutdown() {
    const SonderLock lock;
    SetDefaults();
    s_Defaults.store(true, std::memory_order_release);
}

s32 SDR_set_preference(s32 number, s32 value) {
    EnsureDefaults();
    return Valid(number) ? s_Preferences[size_t(number)].exchange(value) : 0;
}

s32 SDR_get_preference(s32 number) {
    EnsureDefaults();
    return Valid(number) ? s_Preferences[size_t(number)].load() : 0;
}
