/*
 * Mixes the sound of several tracks into the one 16-bit stereo stream that the audio output pulls.
 * Append writes at the tail of a track's ring while the output's callback drains the head through
 * MixInto, and both hold the track's own lock. The list of tracks has a second lock, taken before
 * a track's lock and not the other way round. Removal takes the list lock too, so once it returns
 * the callback no longer touches that track.
 */
#include "platform/vorn/VornSound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/AudioHost.h"

namespace {

struct VornSoundMixer {
    std::mutex lock;  // taken inside the output's pull
    std::vector<VornSoundTrack*> tracks;
};

VornSoundMixer& TheVornSoundMixer() {
    static VornSoundMixer* mixer = new VornSoundMixer;  // outlives every thread at exit
    return *mixer;
}

void VornSoundMix(s16* frames, u32 count, void*) {
    VornSoundMixer& m = TheVornSoundMixer();
    // The tracks add to what is in the buffer, so it must start as silence; a stereo frame is 4
    // bytes.
    std::memset(frames, 0, size_t(count) * 4);
    const std::lock_guard<std::mutex> guard(m.lock);
    for (VornSoundTrack* t : m.tracks) t->MixInto(frames, count);
}

}  // namespace

// Rounding down to whole frames keeps head and tail on frame borders, so a frame can't straddle
// the end of the ring and MixInto may read its 4 bytes without wrapping.
VornSoundTrack::VornSoundTrack(u8* ring, u32 capacity) : ring(ring), capacity(capacity & ~3u) {}

VornSoundTrack::~VornSoundTrack() { VornSoundRemove(this); }

u32 VornSoundTrack::Free() {
    const std::lock_guard<std::mutex> guard(lock);
    return capacity - filled;
}

void VornSoundTrack::Append(const u8* bytes, u32 count) {
    const std::lock_guard<std::mutex> guard(lock);
    // Whatever doesn't fit is dropped without notice, so callers ask Free first.
    count = std::min(count & ~3u, capacity - filled);
    // With capacity 16, head 8 and filled 4, the tail is 12: appending 8 bytes copies 4 to offset
    // 12, wraps, and copies 4 to offset 0.
    u32 tail = (head + filled) % capacity;
    for (u32 done = 0; done < count;) {
        const u32 run = std::min(count - done, capacity - tail);
        std::memcpy(ring + tail, bytes + done, run);
        done += run;
        tail = (tail + run) % capacity;
    }
    filled += count;
}

void VornSoundTrack::Reset() {
    const std::lock_guard<std::mutex> guard(lock);
    // Volume and the on switch survive a reset.
    head = filled = 0;
    playing = false;
}

void VornSoundTrack::Start() {
    const std::lock_guard<std::mutex> guard(lock);
    playing = true;
}

void VornSoundTrack::SetOn(bool value) {
    const std::lock_guard<std::mutex> guard(lock);
    on = value;
}

void VornSoundTrack::SetVolume(s32 value) {
    const std::lock_guard<std::mutex> guard(lock);
    volume = std::clamp(value, 0, 65536);
}

void VornSoundTrack::MixInto(s16* out, u32 count) {
    const std::lock_guard<std::mutex> guard(lock);
    if (!playing) return;
    // Switched off, the track still moves on, so it stays with the pictures.
    const u32 frames = std::min(count, filled / 4);
    for (u32 i = 0; i < frames; ++i) {
        const u8* p = ring + head;
        if (on) {
            for (int c = 0; c < 2; ++c) {
                const s32 sample = s16(u16(p[2 * c] | p[2 * c + 1] << 8));
                // Volume is a 16-bit fraction: 32768 turns a sample of 1000 into 500.
                const s32 mixed = out[2 * i + c] + s32((s64(sample) * volume) >> 16);
                // Saturates instead of wrapping round: 30000 plus 10000 gives 32767.
                out[2 * i + c] = s16(std::clamp(mixed, -32768, 32767));
            }
        }
        head = (head + 4) % capacity;
    }
    filled -= frames * 4;
}

void VornSoundAdd(VornSoundTrack* track) {
    VornSoundMixer& m = TheVornSoundMixer();
    {
        const std::lock_guard<std::mutex> guard(m.lock);
        // A track listed twice would be drained twice in each pull.
        if (std::find(m.tracks.begin(), m.tracks.end(), track) != m.tracks.end()) return;
        m.tracks.push_back(track);
    }
    // Set each time: a reset of the output (tests) forgets it.
    AudioHostSetSecondMix(&VornSoundMix, nullptr);
}

void VornSoundRemove(VornSoundTrack* track) {
    VornSoundMixer& m = TheVornSoundMixer();
    const std::lock_guard<std::mutex> guard(m.lock);
    m.tracks.erase(std::remove(m.tracks.begin(), m.tracks.end(), track), m.tracks.end());
}
