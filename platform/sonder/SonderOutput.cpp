#include "platform/sonder/SonderOutput.h"

#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderNullOutput.h"
#include "platform/sonder/SonderSdlOutput.h"

s32 SDR_start_output(HDIGDRIVER d, s32 device) {
    if (d == nullptr) return 0;
    SDR_stop_output(d);
    SonderOutput* output = nullptr;
    if (device && !HostGetOptions().headless) output = SonderSdlOutput::Open(d);
    if (output == nullptr) output = new SonderNullOutput;
    const SonderLock lock;
    d->output = output;
    d->servicedMs = 0;
    d->servicedFrames = 0;
    return output->Pulls() ? 1 : 0;
}

void SDR_stop_output(HDIGDRIVER d) {
    if (d == nullptr) return;
    SonderOutput* output = nullptr;
    {
        const SonderLock lock;
        output = d->output;
        d->output = nullptr;
    }
    // Outside the lock: a device's last pull takes it.
    delete output;
}

u32 SDR_service_output(HDIGDRIVER d, u32 ms) {
    if (d == nullptr) return 0;
    const SonderLock lock;
    if (d->output && d->output->Pulls()) return 0;
    // Frames due by the total milliseconds, so no rounding accumulates.
    const u64 total = (d->servicedMs + ms) * SDR_MIX_RATE / 1000;
    const u32 frames = u32(total - d->servicedFrames);
    d->servicedMs += ms;
    d->servicedFrames = total;
    if (frames == 0) return 0;
    std::vector<s16> out(size_t(frames) * 2);
    SDR_mix(d, out.data(), frames);
    if (d->output) d->output->Write(out.data(), frames);
    if (d->capture) d->capture(out.data(), frames, d->captureUser);
    return frames;
}

void SDR_set_output_capture(HDIGDRIVER d, SDR_OUTPUT_CAPTURE capture, void* user) {
    const SonderLock lock;
    d->capture = capture;
    d->captureUser = user;
}
