#include "platform/sonder/SonderDsp.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/sonder/SonderFilter.h"

namespace {

constexpr s64 One = s64(1) << 30;

struct gain_ramp {
    u32 rate;
    s64 level = One;   // Q30
    s64 target = One;  // Q30
    s64 step = 0;      // per frame
    u32 left = 0;      // frames until the target
    f32 targetValue = 1.0f, ms = 0.0f;
    bool endAtSilence = false;
    // Target and time given since the last ramp began: a new ramp from the
    // next frame. Presets come one after another before any frame (a song's
    // "down at once" then "up in 100 ms"): a value given again while its
    // first is still waiting begins the waiting ramp first, so each preset
    // acts in its turn and the next one ramps on from where it left.
    bool targetWaits = false, msWaits = false;

    void Start() {
        targetWaits = msWaits = false;
        const f32 t = std::isfinite(targetValue) && targetValue > 0.0f ? std::fmin(targetValue, 256.0f) : 0.0f;
        target = std::llround(f64(t) * f64(One));
        const f64 frames = std::isfinite(ms) && ms > 0.0f ? std::round(f64(ms) * rate / 1000.0) : 0.0;
        left = u32(std::fmin(frames, 4294967295.0));
        if (left == 0) {
            level = target;
            step = 0;
        } else {
            step = (target - level) / s64(left);
        }
    }
};

void* Open(u32 rate) { return new gain_ramp{rate}; }
void Close(void* state) { delete static_cast<gain_ramp*>(state); }

void Property(void* state, const char* name, f32 value) {
    auto& r = *static_cast<gain_ramp*>(state);
    if (std::strcmp(name, "Target") == 0) {
        if (r.targetWaits) r.Start();
        r.targetValue = value;
        r.targetWaits = true;
    } else if (std::strcmp(name, "Ms") == 0) {
        if (r.msWaits) r.Start();
        r.ms = value;
        r.msWaits = true;
    } else if (std::strcmp(name, "End at silence") == 0) {
        r.endAtSilence = value != 0.0f;
    }
}

s32 Process(void* state, s32* stereo, u32 frames) {
    auto& r = *static_cast<gain_ramp*>(state);
    if (r.targetWaits || r.msWaits) r.Start();
    for (u32 i = 0; i < frames; ++i) {
        if (r.level != One) {
            stereo[2 * i] = s32((s64(stereo[2 * i]) * r.level) >> 30);
            stereo[2 * i + 1] = s32((s64(stereo[2 * i + 1]) * r.level) >> 30);
        }
        if (r.left > 0) {
            --r.left;
            r.level = r.left ? r.level + r.step : r.target;
        }
    }
    return r.endAtSilence && r.level == 0 && r.left == 0 ? 0 : 1;
}

template <typename F>
uintptr_t Fn(F f) {
    return reinterpret_cast<uintptr_t>(f);
}

const PRB_INTERFACE_ENTRY Entries[] = {
    {PRB_ATTRIBUTE, "Name", 1, 0},
    {PRB_FUNCTION, "FLT_sample_open", Fn(&Open), 0},
    {PRB_FUNCTION, "FLT_sample_close", Fn(&Close), 0},
    {PRB_FUNCTION, "FLT_sample_property", Fn(&Property), 0},
    {PRB_FUNCTION, "FLT_sample_process", Fn(&Process), 0},
};

}  // namespace

s32 DSP_PRB_Main(HPROVIDER provider, s32 up) {
    if (up) return PRB_register_interface(provider, "FLT sample filter", s32(std::size(Entries)), Entries);
    return PRB_unregister_interface(provider, "FLT sample filter", s32(std::size(Entries)), Entries);
}
