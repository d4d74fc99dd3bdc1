#pragma once
// Sounds on the device: each is a middleware sound, cached once by the host
// and played through the game's mixer; one plays at a time. The movie's
// sound tags cache their sounds as they are defined; no script of ours plays
// them yet, so the mixer is reached from the player and its tests.
#include <cstdint>

#include "platform/swf/SwfMemory.h"

class PlatformPlayer;
class ScriptThread;

struct CDeviceSound {
    const uint8_t* data = nullptr;  // for a middleware sound: its name, NUL-terminated
    uint32_t length = 0;
    int16_t cacheState = 0;  // 0 never cached, above 0 cached, below 0 failed
    void* handle = nullptr;  // the host's cached sound
    uint32_t format = 0;     // bit 31: a cached middleware sound; 0: silent
    bool playing = false;
    ScriptThread* owner = nullptr;
};

class CDeviceSoundMixer {
public:
    // The context is the player's allocation context (the player may still be in construction).
    CDeviceSoundMixer(PlatformPlayer* player, void* context);
    CDeviceSoundMixer(const CDeviceSoundMixer&) = delete;
    CDeviceSoundMixer& operator=(const CDeviceSoundMixer&) = delete;

    // Keeps the type ids; each id's bits 0x7fff0000 select an audio capability.
    void SetupDeviceSound(int count, const uint32_t* typeIds);
    const swf::Vector<uint32_t>& Types() const { return types_; }
    // Plays the sound (loops at least 1), caching it first when it never was.
    void AddSound(CDeviceSound* sound, uint32_t loops, ScriptThread* thread, double value);
    // The playing sound stops and is no longer active.
    void StopActiveDeviceSound();
    // A thread goes: the active sound keeps playing without an owner.
    void RemoveThread(const ScriptThread* thread);
    CDeviceSound* Active() const { return active_; }

private:
    void MakeActive(CDeviceSound* sound, ScriptThread* thread);

    PlatformPlayer* player_;
    swf::Vector<uint32_t> types_;
    CDeviceSound* active_ = nullptr;
};
