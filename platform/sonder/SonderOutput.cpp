/*
 * Routes a driver's mix to one of two consumers: the audio host, which calls Pull, or a worker
 * that asks for milliseconds through SDR_service_output. The driver's output field says which
 * applies, and s_Pulled names the one driver the host pulls. Both paths run SDR_mix and then the
 * capture callback under the runtime lock.
 */
#include "platform/sonder/SonderOutput.h"

#include <vector>

#include "platform/audio/AudioHost.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderMixer.h"

namespace {

constexpr s32 OutputNone = 0, OutputWorker = 1, OutputPulled = 2;

// The driver the audio output pulls; guarded by the runtime lock.
HDIGDRIVER s_Pulled = nullptr;

void Pull(s16* frames, u32 count, void* user) {
    HDIGDRIVER d = static_cast<HDIGDRIVER>(user);
    // SDR_mix takes this lock again inside; holding it here keeps the capture pointer and its user
    // paired.
    const SonderLock lock;
    SDR_mix(d, frames, count);
    if (d->capture) d->capture(frames, count, d->captureUser);
}

}  // namespace

s32 SDR_start_output(HDIGDRIVER d, s32 device) {
    if (d == nullptr) return 0;
    SDR_stop_output(d);
    if (device) {
        HDIGDRIVER previous = nullptr;
        {
            const SonderLock lock;
            previous = s_Pulled;
            s_Pulled = d;
            d->output = OutputPulled;
            if (previous) previous->output = OutputNone;
        }
        // Made after the lock is released, since the host's pull needs that lock.
        AudioHostSetMix(&Pull, d);
        return 1;
    }
    const SonderLock lock;
    d->output = OutputWorker;
    d->servicedMs = 0;
    d->servicedFrames = 0;
    return 0;
}

void SDR_stop_output(HDIGDRIVER d) {
    if (d == nullptr) return;
    bool detach = false;
    {
        const SonderLock lock;
        detach = s_Pulled == d;
        if (detach) s_Pulled = nullptr;
        d->output = OutputNone;
    }
    // Outside the lock: a pull in progress takes it.
    if (detach) AudioHostSetMix(nullptr, nullptr);
}

u32 SDR_service_output(HDIGDRIVER d, u32 ms) {
    if (d == nullptr) return 0;
    const SonderLock lock;
    if (d->output == OutputPulled) return 0;
    // Frames due by the total milliseconds, so no rounding accumulates.
    const u64 total = (d->servicedMs + ms) * SDR_MIX_RATE / 1000;
    // The fraction carries over: four calls of 10 ms reach totals of 320, 640, 960 and 1281, so
    // they mix 320, 320, 320 and 321 frames.
    const u32 frames = u32(total - d->servicedFrames);
    d->servicedMs += ms;
    d->servicedFrames = total;
    if (frames == 0) return 0;
    std::vector<s16> out(size_t(frames) * 2);
    SDR_mix(d, out.data(), frames);
    if (d->capture) d->capture(out.data(), frames, d->captureUser);
    return frames;
}

void SDR_set_output_capture(HDIGDRIVER d, SDR_OUTPUT_CAPTURE capture, void* user) {
    const SonderLock lock;
    d->capture = capture;
    d->captureUser = user;
}
