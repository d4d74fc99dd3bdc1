#pragma once
// The players' sound tracks as one source of the audio output: each track
// plays from its own ring of sound read ahead from the disc.
#include <mutex>

#include "platform/os/OSTypes.h"

class VornSoundTrack {
public:
    // ring: capacity bytes from the player's memory, a multiple of 4.
    VornSoundTrack(u8* ring, u32 capacity);
    ~VornSoundTrack();  // leaves the output first
    VornSoundTrack(const VornSoundTrack&) = delete;
    VornSoundTrack& operator=(const VornSoundTrack&) = delete;

    // Bytes that fit before the ring is full.
    u32 Free();
    // Appends sound read from the disc (whole stereo frames).
    void Append(const u8* bytes, u32 count);
    // Empties the ring and stops until Start.
    void Reset();
    // Playing: the output takes frames from the ring (silence once it runs dry).
    void Start();
    void SetOn(bool on);
    void SetVolume(s32 volume);  // 0..65536

    // Adds count frames of the ring to out (the output's pull).
    void MixInto(s16* out, u32 count);

private:
    std::mutex lock;
    u8* ring;
    u32 capacity, head = 0, filled = 0;
    bool playing = false, on = true;
    s32 volume = 65536;
};

// The output's second source: every track that is open.
void VornSoundAdd(VornSoundTrack* track);
void VornSoundRemove(VornSoundTrack* track);
