/*
 * Owns drivers and samples and stores the settings that the mixer reads on its next pass. Apart
 * from the switch that refuses drivers, the calls work under the runtime lock, so a change falls
 * between two passes of SDR_mix. A sample is allocated onto a driver's list, given data, and
 * started, which turns its stored position and delay into the mixer's running counters. Its status
 * is 4 while it plays, 8 while paused and 2 once ended, and the mixer itself sets 2 when the sound
 * runs out.
 */
#include "platform/sonder/SonderSample.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderStreamDecode.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderWav.h"

namespace {
// Atomic because it is read and written without the runtime lock.
std::atomic<s32> s_RefuseDrivers{0};
}

void SDR_host_refuse_drivers(s32 on) { s_RefuseDrivers.store(on); }

// The format is only recorded: SDR_mix renders 16-bit stereo at SDR_MIX_RATE whatever is passed
// here.
HDIGDRIVER SDR_open_digital_driver(u32 rate, u32 bits, u32 channels, u32) {
    if (s_RefuseDrivers.load()) return nullptr;
    const SonderLock lock;
    auto* d = new SDR_DRIVER{};
    d->rate = rate;
    d->bits = bits;
    d->channels = channels;
    return d;
}

void SDR_close_digital_driver(HDIGDRIVER driver) {
    // Must come before the lock is taken, because stopping waits for a pull in progress, and that
    // pull needs the lock.
    SDR_stop_output(driver);
    const SonderLock lock;
    if (driver) {
        // Samples outlive their driver; with the pointer cleared, SDR_release_sample_handle does
        // not reach into the deleted list.
        for (HSAMPLE s : driver->samples) s->driver = nullptr;  // released later, off any list
    }
    delete driver;
}

// With a null driver the sample is on no list, so SDR_mix does not reach it.
HSAMPLE SDR_allocate_sample_handle(HDIGDRIVER driver) {
    const SonderLock lock;
    auto* s = new SDR_SAMPLE{};
    s->driver = driver;
    if (driver) driver->samples.push_back(s);
    // The channel matrix starts as the identity: each channel goes at full level to the same index
    // and nowhere else.
    for (s32 i = 0; i < SDR_SPEAKERS; ++i) s->channelLevels[i][i] = 1.0f;
    return s;
}

namespace {

// A null state is what marks a stage as having no filter; the mixer and SDR_sample_stage_property
// both test it before they call through the function table. Closing an empty stage does nothing
// more than clear it again.
void CloseFilter(SDR_SAMPLE& s, s32 stage) {
    if (s.filterStates[stage]) s.filters[stage].close(s.filterStates[stage]);
    s.filterStates[stage] = nullptr;
    s.filters[stage] = {};
}

// Frees only memory the runtime decoded into, not the caller's data. The pcm pointer may point in
// here, so a caller resets it, or deletes the sample, before it lets go of the lock.
void FreeDecoded(SDR_SAMPLE& s) {
    SDR_mem_free_lock(s.decoded);
    s.decoded = nullptr;
    s.decodedBytes = 0;
}

}  // namespace

void SDR_release_sample_handle(HSAMPLE sample) {
    const SonderLock lock;
    if (sample == nullptr) return;
    // Off the list before it is deleted, since the mixer walks that list.
    if (sample->driver) std::erase(sample->driver->samples, sample);
    // Stage 0 holds no filter, so this loop starts at 1, as the mixer's does.
    for (s32 stage = 1; stage < SDR_STAGES; ++stage) CloseFilter(*sample, stage);
    FreeDecoded(*sample);
    delete sample;
}

void SDR_sample_reverb_levels(HSAMPLE s, f32* dry, f32* wet) {
    const SonderLock lock;
    if (dry) *dry = s->dry;
    if (wet) *wet = s->wet;
}
void SDR_set_sample_reverb_levels(HSAMPLE s, f32 dry, f32 wet) {
    const SonderLock lock;
    s->dry = dry;
    s->wet = wet;
}
void SDR_set_sample_low_pass_cut_off(HSAMPLE s, s32 channel, f32 cutoff) {
    const SonderLock lock;
    for (s32 c = 0; c < SDR_SPEAKERS; ++c) {
        // A channel of -1 sets all of them; any other value outside the range sets none.
        if (channel == -1 || channel == c) s->lowPass[c] = cutoff;
    }
}
void SDR_set_sample_occlusion(HSAMPLE s, f32 v) { const SonderLock lock; s->occlusion = v; }
void SDR_set_sample_exclusion(HSAMPLE s, f32 v) { const SonderLock lock; s->exclusion = v; }
void SDR_set_sample_obstruction(HSAMPLE s, f32 v) { const SonderLock lock; s->obstruction = v; }
// Read at the start of each pass. The mixer treats a negative factor as 0, which holds the sample
// on its current frame, still playing.
void SDR_set_sample_playback_rate_factor(HSAMPLE s, f32 v) { const SonderLock lock; s->rateFactor = v; }
// All five pointers must be valid, unlike those of SDR_sample_reverb_levels, which may be null.
void SDR_sample_51_volume_pan(HSAMPLE s, f32* volume, f32* leftRight, f32* frontBack, f32* center, f32* lfe) {
    const SonderLock lock;
    *volume = s->volume;
    *leftRight = s->leftRight;
    *frontBack = s->frontBack;
    *center = s->center;
    *lfe = s->lfe;
}
// Only volume and leftRight reach the mix. A leftRight of 0.5 is full level on both sides, and
// 0.75 halves the left and leaves the right whole. The mixer clamps its own copy, so the getter
// returns the value as it was set.
void SDR_set_sample_51_volume_pan(HSAMPLE s, f32 volume, f32 leftRight, f32 frontBack, f32 center, f32 lfe) {
    const SonderLock lock;
    s->volume = volume;
    s->leftRight = leftRight;
    s->frontBack = frontBack;
    s->center = center;
    s->lfe = lfe;
}
void SDR_set_sample_is_3D(HSAMPLE s, s32 on) { const SonderLock lock; s->is3D = on ? 1 : 0; }
void SDR_set_sample_3D_position(HSAMPLE s, f32 x, f32 y, f32 z) {
    const SonderLock lock;
    s->position[0] = x, s->position[1] = y, s->position[2] = z;
}
void SDR_set_sample_3D_velocity(HSAMPLE s, f32 dx, f32 dy, f32 dz, f32 magnitude) {
    const SonderLock lock;
    s->velocity[0] = dx, s->velocity[1] = dy, s->velocity[2] = dz;
    s->velocityMagnitude = magnitude;
}
void SDR_sample_3D_orientation(HSAMPLE s, f32* fx, f32* fy, f32* fz, f32* ux, f32* uy, f32* uz) {
    const SonderLock lock;
    *fx = s->face[0], *fy = s->face[1], *fz = s->face[2];
    *ux = s->up[0], *uy = s->up[1], *uz = s->up[2];
}
void SDR_set_sample_3D_orientation(HSAMPLE s, f32 fx, f32 fy, f32 fz, f32 ux, f32 uy, f32 uz) {
    const SonderLock lock;
    s->face[0] = fx, s->face[1] = fy, s->face[2] = fz;
    s->up[0] = ux, s->up[1] = uy, s->up[2] = uz;
}
void SDR_sample_3D_cone(HSAMPLE s, f32* inner, f32* outer, f32* outerVolume) {
    const SonderLock lock;
    *inner = s->coneInner, *outer = s->coneOuter, *outerVolume = s->coneOuterVolume;
}
void SDR_set_sample_3D_cone(HSAMPLE s, f32 inner, f32 outer, f32 outerVolume) {
    const SonderLock lock;
    s->coneInner = inner, s->coneOuter = outer, s->coneOuterVolume = outerVolume;
}
void SDR_sample_3D_distances(HSAMPLE s, f32* maximum, f32* minimum, s32* autoWet) {
    const SonderLock lock;
    *maximum = s->maxDistance, *minimum = s->minDistance, *autoWet = s->autoWet;
}
// The maximum comes before the minimum, here and in the getter.
void SDR_set_sample_3D_distances(HSAMPLE s, f32 maximum, f32 minimum, s32 autoWet) {
    const SonderLock lock;
    s->maxDistance = maximum, s->minDistance = minimum, s->autoWet = autoWet;
}
void SDR_sample_speaker_scale_factors(HSAMPLE s, const s32* speakers, f32* levels, s32 count) {
    const SonderLock lock;
    for (s32 k = 0; k < count; ++k) {
        // An index out of range leaves its levels element untouched, so the caller has to fill the
        // array beforehand if it reads them all.
        if (speakers[k] >= 0 && speakers[k] < SDR_SPEAKERS) levels[k] = s->speakers[speakers[k]];
    }
}
void SDR_set_sample_speaker_scale_factors(HSAMPLE s, const s32* speakers, const f32* levels, s32 count) {
    const SonderLock lock;
    for (s32 k = 0; k < count; ++k) {
        if (speakers[k] >= 0 && speakers[k] < SDR_SPEAKERS) s->speakers[speakers[k]] = levels[k];
    }
}
void SDR_sample_channel_levels(HSAMPLE s, const s32* first, const s32* second, f32* levels, s32 count) {
    const SonderLock lock;
    for (s32 k = 0; k < count; ++k) {
        const s32 i = first[k], j = second[k];
        // As with the speaker factors, a pair out of range leaves its level unwritten.
        if (i >= 0 && i < SDR_SPEAKERS && j >= 0 && j < SDR_SPEAKERS) levels[k] = s->channelLevels[i][j];
    }
}
void SDR_set_sample_channel_levels(HSAMPLE s, const s32* first, const s32* second, const f32* levels, s32 count) {
    const SonderLock lock;
    // A count of 0 clears the matrix to zeros, not back to the identity, and does not read the
    // three arrays.
    if (count == 0) {
        std::memset(s->channelLevels, 0, sizeof s->channelLevels);
        s->channelLevelsSet = 0;
        return;
    }
    for (s32 k = 0; k < count; ++k) {
        const s32 i = first[k], j = second[k];
        if (i >= 0 && i < SDR_SPEAKERS && j >= 0 && j < SDR_SPEAKERS) s->channelLevels[i][j] = levels[k];
    }
    s->channelLevelsSet = 1;
}
HPROVIDER SDR_sample_processor(HSAMPLE s, s32 stage) {
    const SonderLock lock;
    // Stage 0 can be asked for although SDR_set_sample_processor refuses to set it.
    return stage >= 0 && stage < SDR_STAGES ? s->stages[stage] : PRB_NO_PROVIDER;
}
void SDR_set_sample_processor(HSAMPLE s, s32 stage, HPROVIDER provider) {
    const SonderLock lock;
    if (stage < 1 || stage >= SDR_STAGES) return;
    // Setting the same provider again keeps the filter's running state and its properties.
    if (s->stages[stage] == provider) return;
    // The kept values belong to the provider being replaced, so they go together with its filter.
    s->stageProperties[stage].clear();
    CloseFilter(*s, stage);
    s->stages[stage] = provider;
    FLT_SAMPLE_FUNCTIONS f;
    // The provider stays recorded even when it has no filter functions or its open fails. The
    // stage then still keeps properties, but the sound passes through it unchanged.
    if (provider != PRB_NO_PROVIDER && FLT_find_sample_functions(provider, &f)) {
        s->filterStates[stage] = f.open(32028);
        // Functions are stored only along with a state, so a state that is not null always has its
        // table.
        if (s->filterStates[stage]) s->filters[stage] = f;
    }
}
void SDR_sample_stage_property(HSAMPLE s, s32 stage, const char* name, s32, f32* before, const f32* value,
                               f32* after) {
    const SonderLock lock;
    if (stage < 1 || stage >= SDR_STAGES || name == nullptr || s->stages[stage] == PRB_NO_PROVIDER) return;
    auto& properties = s->stageProperties[stage];
    // Looks before indexing, because operator[] would insert the name and use up one of the
    // limited places.
    if (before) *before = properties.count(name) ? properties[name] : 0.0f;
    if (value) {
        // Kept per name so that it reads back; the names come from a bank's
        // preset lines, so only the first few of a stage are kept.
        const auto kept = properties.find(name);
        if (kept != properties.end()) {
            kept->second = *value;
        } else if (properties.size() < SDR_STAGE_NAMES_KEPT) {
            properties.emplace(name, *value);
        }
        // The filter gets the value even when the stage is full and the name was not kept; after
        // then reads 0 for that name.
        if (s->filterStates[stage]) s->filters[stage].property(s->filterStates[stage], name, *value);
    }
    if (after) *after = properties.count(name) ? properties[name] : 0.0f;
}
s32 SDR_find_filter(const char* name, HPROVIDER* provider) {
    const SonderLock lock;
    const HPROVIDER p = PRB_find_library(name);
    // Being loaded is not enough: the library must also have registered a sample filter interface
    // with a Name entry. The provider is written only on success.
    if (p == PRB_NO_PROVIDER || PRB_find_entry(p, "FLT sample filter", "Name") == 0) return 0;
    if (provider) *provider = p;
    return 1;
}

void SDR_set_room_type(HDIGDRIVER d, s32 type) { const SonderLock lock; d->roomType = type; }
// Only the target is stored. SDR_mix compares it with the last one on each pass, so several
// changes between two passes make a single ramp.
void SDR_set_digital_master_volume_level(HDIGDRIVER d, f32 level) { const SonderLock lock; d->masterVolume = level; }
void SDR_set_3D_rolloff_factor(HDIGDRIVER d, f32 factor) { const SonderLock lock; d->rolloff = factor; }
void SDR_set_3D_doppler_factor(HDIGDRIVER d, f32 factor) { const SonderLock lock; d->doppler = factor; }
// Of the speaker setup only the falloff power is kept; the other arguments are ignored.
void SDR_set_speaker_configuration(HDIGDRIVER d, const void*, s32, f32 falloffPower) { const SonderLock lock; d->falloff = falloffPower; }
void SDR_digital_master_reverb_levels(HDIGDRIVER d, f32* dry, f32* wet) {
    const SonderLock lock;
    *dry = d->reverbDry;
    *wet = d->reverbWet;
}
void SDR_set_digital_master_reverb_levels(HDIGDRIVER d, f32 dry, f32 wet) {
    const SonderLock lock;
    d->reverbDry = dry;
    d->reverbWet = wet;
}
void SDR_digital_master_reverb(HDIGDRIVER d, f32* time, f32* predelay, f32* damping) {
    const SonderLock lock;
    *time = d->reverbTime, *predelay = d->reverbPredelay, *damping = d->reverbDamping;
}
void SDR_set_digital_master_reverb(HDIGDRIVER d, f32 time, f32 predelay, f32 damping) {
    const SonderLock lock;
    d->reverbTime = time, d->reverbPredelay = predelay, d->reverbDamping = damping;
}

void SDR_sample_3D_position(HSAMPLE s, f32* x, f32* y, f32* z) {
    const SonderLock lock;
    *x = s->position[0], *y = s->position[1], *z = s->position[2];
}
// Ends at once with no fade, unlike a pause, and SDR_resume_sample has no effect afterwards.
void SDR_end_sample(HSAMPLE s) { const SonderLock lock; s->status = 2; }
s32 SDR_sample_status(HSAMPLE s) { const SonderLock lock; return s->status; }
// The peak of the last pass that mixed the sample, as a share of 32768 and capped at 1.
f32 SDR_sample_output_level(HSAMPLE s) { const SonderLock lock; return s->outputLevel; }
void SDR_listener_3D_position(HDIGDRIVER d, f32* x, f32* y, f32* z) {
    const SonderLock lock;
    *x = d->listener[0], *y = d->listener[1], *z = d->listener[2];
}
void SDR_set_listener_3D_position(HDIGDRIVER d, f32 x, f32 y, f32 z) {
    const SonderLock lock;
    d->listener[0] = x, d->listener[1] = y, d->listener[2] = z;
}

// Clears the sound and ends playback, but volumes, pan, loops and filter stages carry over to the
// next sound. The format set here decides how SDR_set_sample_address reads its data.
void SDR_init_sample(HSAMPLE s, s32 format) {
    const SonderLock lock;
    s->format = format;
    s->data = nullptr;
    s->bytes = 0;
    s->pcm = nullptr;
    s->pcmFrames = 0;
    FreeDecoded(*s);
    s->status = 2;
}
// Keeps the pointer without copying, so the data must outlive playback. A format other than 3 gets
// no frames, and SDR_mix then ends the sample as soon as it is started.
void SDR_set_sample_address(HSAMPLE s, const void* data, u32 bytes) {
    const SonderLock lock;
    s->data = data;
    s->bytes = bytes;
    // Format 3: 16-bit stereo at the output rate.
    s->pcm = s->format == 3 ? static_cast<const u8*>(data) : nullptr;
    // Four bytes make a frame and a leftover part is dropped: 4,003 bytes give 1,000 frames.
    s->pcmFrames = s->pcm ? bytes / 4 : 0;
    s->pcmChannels = 2;
    s->pcmRate = 32028;
}
// The kind of sound is told from its first bytes, not from the name. Parsing and decoding finish
// before the sample is changed, so a failure leaves the earlier sound in place.
s32 SDR_set_named_sample_file(HSAMPLE s, const char*, const void* data, u32 bytes, s32) {
    const SonderLock lock;
    const u8* p = static_cast<const u8*>(data);
    SDR_WAV_INFO wav{};
    // The size is tested first, so a shorter buffer is not read past its end.
    const bool vorna = p && bytes >= 4 && p[0] == 0x31 && p[1] == 0x46 && p[2] == 0x43 && p[3] == 0x42;
    if (p == nullptr || (!vorna && !SDR_wav_parse(p, bytes, &wav))) {
        SDR_set_error("Unsupported sound file format");
        return 0;
    }
    u8* decoded = nullptr;
    u32 decodedBytes = 0, rate = 0, channels = 0;
    // Vorn audio is decoded whole, by the provider that serves its file type,
    // into the runtime's memory: a sound that outgrows it is refused.
    if (vorna && !SDR_decode_image("sample.VORNA", data, bytes, decoded, decodedBytes, rate, channels)) {
        SDR_set_error("Vorn-audio sample could not be decoded");
        return 0;
    }
    s->data = data;
    s->bytes = bytes;
    // The old decoded sound is freed only now that the new one has succeeded, and pcm is replaced
    // below under the same lock.
    FreeDecoded(*s);
    s->decoded = decoded;
    s->decodedBytes = decodedBytes;
    if (vorna) {
        wav.rate = rate;
        wav.channels = channels;
        // Samples are 16-bit, so 48,000 decoded bytes in stereo are 12,000 frames.
        wav.frames = decodedBytes / (2 * channels);
        wav.samples = decoded;
    }
    // Channels past the second are not heard.
    const bool pcm = wav.rate != 0 && wav.channels != 0;
    // A file without a rate or channels is still accepted but has no frames. The fallback of 2
    // channels keeps the frame size from being 0 where SDR_start_sample divides by it.
    s->pcm = pcm ? wav.samples : nullptr;
    s->pcmFrames = pcm ? wav.frames : 0;
    s->pcmChannels = pcm ? wav.channels : 2;
    s->pcmRate = pcm ? wav.rate : 32028;
    return 1;
}
// Offsets are in bytes: in 16-bit stereo, 400 to 4,000 loops frames 100 to 1,000. An end of -1 is
// the end of the sound.
void SDR_set_sample_loop_block(HSAMPLE s, s32 start, s32 end) { const SonderLock lock; s->loopStart = start, s->loopEnd = end; }
void SDR_sample_loop_block(HSAMPLE s, s32* start, s32* end) {
    const SonderLock lock;
    if (start) *start = s->loopStart;
    if (end) *end = s->loopEnd;
}
// Counts the times the loop is played, not the jumps back: 3 plays it three times, 1 once, and 0
// repeats without end.
void SDR_set_sample_loop_count(HSAMPLE s, s32 count) { const SonderLock lock; s->loopCount = count; }
// A byte offset that takes effect at the next SDR_start_sample, not in a sound already playing;
// the delay below works the same way.
void SDR_set_sample_position(HSAMPLE s, s32 position) { const SonderLock lock; s->playPosition = position; }
void SDR_set_sample_playback_delay(HSAMPLE s, s32 ms) { const SonderLock lock; s->delay = ms; }
void SDR_sample_volume_levels(HSAMPLE s, f32* left, f32* right) {
    const SonderLock lock;
    if (left) *left = s->left;
    if (right) *right = s->right;
}
// These multiply with the volume and the pan and do not replace them.
void SDR_set_sample_volume_levels(HSAMPLE s, f32 left, f32 right) { const SonderLock lock; s->left = left, s->right = right; }
f32 SDR_sample_playback_rate_factor(HSAMPLE s) { const SonderLock lock; return s->rateFactor; }
void SDR_set_sample_marker_list(HSAMPLE s, const void* list) { const SonderLock lock; s->markerList = list; }
const void* SDR_sample_marker_list(HSAMPLE s) { const SonderLock lock; return s->markerList; }
// Works from any status, so a playing or paused sample begins again from its stored position.
void SDR_start_sample(HSAMPLE s) {
    const SonderLock lock;
    const u32 frameBytes = s->pcmChannels * 2;
    // The upper 32 bits hold the frame and the lower the fraction, which starts at 0. A position
    // inside a frame rounds down: byte 1,001 in stereo is frame 250.
    s->phase = u64(u32(std::max(s->playPosition, 0)) / frameBytes) << 32;
    // Counted in output frames of silence, so 10 ms is 320; a negative delay is none.
    s->delayFrames = u32(u64(u32(std::max(s->delay, 0))) * 32028 / 1000);
    s->loopsDone = 0;
    s->declick = SDR_DECLICK_FRAMES;  // a start is as the sound begins
    s->status = 4;
}
void SDR_stop_sample(HSAMPLE s) {
    const SonderLock lock;
    // Leaves declick alone: while it is above 0 the mixer still renders the sample and fades it
    // out, then holds its phase.
    if (s->status == 4) s->status = 8;
}
void SDR_resume_sample(HSAMPLE s) {
    const SonderLock lock;
    // The fade rises from wherever declick stands, so resuming halfway through the fade out does
    // not jump in level. An ended sample is not revived.
    if (s->status == 8) s->status = 4;
}

