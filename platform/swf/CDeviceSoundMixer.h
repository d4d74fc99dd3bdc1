#pragma once
// Sounds on the device: each is a middleware sound, cached once by the host
// and played through the game's mixer; one plays at a time. The movie's
// sound tags cache their sounds as they are defined and its start-sound
// tags play them here.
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
    void* scriptObject = nullptr;  // the script's handle while it plays, or null
    bool ownsData = false;         // data was allocated for this sound
};

class CDeviceSoundMixer {
public:
    // Construction clears everything. The context is the player's allocation
    // context (the player may still be in construction).
    CDeviceSoundMixer(PlatformPlayer* player, void* context);
    ~CDeviceSoundMixer();
    CDeviceSoundMixer(const CDeviceSoundMixer&) = delete;
    CDeviceSoundMixer& operator=(const CDeviceSoundMixer&) = delete;

    // Nothing to do: construction has set everything up.
    void Construct();
    // Frees the type table.
    void Destruct();

    // Keeps the type ids; each id's bits 0x7fff0000 select an audio capability.
    void SetupDeviceSound(int count, const uint32_t* typeIds);
    const swf::Vector<uint32_t>& Types() const { return types_; }
    // Plays the sound (loops at least 1), caching it first when it never was
    // (after the player's other cached sounds were freed).
    void AddSound(CDeviceSound* sound, uint32_t loops, ScriptThread* thread, double value);
    // The owner's sound marks go back to -1; a playing sound stops and is no
    // longer active. The four names are one operation.
    void StopActiveDeviceSound();
    void RemoveAll();
    void RemoveTagged(const void* tag);
    void PlayerStop();
    // A thread goes: the active sound keeps playing without an owner.
    void RemoveThread(const ScriptThread* thread);
    // Frees the sound's data when it owns it; the sound is no longer active.
    void FreeSound(CDeviceSound* sound);
    CDeviceSound* Active() const { return active_; }

private:
    void MakeActive(CDeviceSound* sound, ScriptThread* thread);

    PlatformPlayer* player_;
    swf::Vector<uint32_t> types_;
    CDeviceSound* active_ = nullptr;
};
