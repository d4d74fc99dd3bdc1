/*
 * Plays one device sound at a time through the PC_SI_ host calls. AddSound caches a sound first
 * when its format asks for that, then MakeActive stops the previous sound and records the new one
 * with its thread, and the host call starts it. Each sound carries its own cache state and playing
 * flag, while the mixer keeps only the active pointer and the type table. Threads and sounds that
 * go away must be reported through RemoveThread and FreeSound, or active_ would keep stale
 * pointers.
 */
#include "platform/swf/CDeviceSoundMixer.h"

#include <algorithm>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"

CDeviceSoundMixer::CDeviceSoundMixer(PlatformPlayer* player, void* context)
    : player_(player), types_(swf::Allocator<uint32_t>(context)) {}

CDeviceSoundMixer::~CDeviceSoundMixer() { Destruct(); }

void CDeviceSoundMixer::Construct() {}

void CDeviceSoundMixer::Destruct() {
    types_.clear();
    types_.shrink_to_fit();
}

void CDeviceSoundMixer::SetupDeviceSound(int count, const uint32_t* typeIds) {
    types_.clear();
    for (int i = 0; i < count && typeIds != nullptr; ++i) {
        types_.push_back(typeIds[i]);
        // Bit 31 and the low 16 bits do not count: 0x80030005 becomes 0x30000 and switches on
        // capability 2. The two number series run in different orders, 0x20000 giving 4.
        // Capabilities are only switched on here, so a second call does not take back those of the
        // first.
        switch (typeIds[i] & 0x7FFF0000u) {
            case 0x10000: player_->SetAudioCapability(1, true); break;
            case 0x30000: player_->SetAudioCapability(2, true); break;
            case 0x20000: player_->SetAudioCapability(4, true); break;
            case 0x40000: player_->SetAudioCapability(8, true); break;
            case 0x50000: player_->SetAudioCapability(16, true); break;
            default: break;
        }
    }
}

void CDeviceSoundMixer::MakeActive(CDeviceSound* sound, ScriptThread* thread) {
    // The stop comes first because sound may itself be the active one, and stopping clears its
    // owner and active_.
    StopActiveDeviceSound();
    active_ = sound;
    sound->owner = thread;
}

void CDeviceSoundMixer::AddSound(CDeviceSound* sound, uint32_t loops, ScriptThread* thread, double value) {
    if (sound == nullptr) {
        return;
    }
    loops = loops < 1 ? 1 : loops;
    if ((sound->format & 0x80000000u) != 0) {
        if (sound->cacheState < 0) {
            return;  // failed before
        }
        if (sound->cacheState == 0) {
            // One sound cached at a time: the others make room first.
            player_->FreeCachedSounds();
            void* handle = nullptr;
            const int answer = PC_SI_CacheSound(player_, reinterpret_cast<const char*>(sound->data), sound->length,
                                                handle, thread);
            // An answer of 0 leaves the state at 0, so the next play tries to cache again; a
            // negative one sticks and ends later calls early.
            if (answer <= 0) {
                // Kept negative however far below: a wrapped answer would read as cached.
                sound->cacheState = int16_t(std::max(answer, int(INT16_MIN)));
                sound->handle = nullptr;
                if (answer == -2) {
                    player_->NotifyError(7);
                }
                return;
            }
            // Capped because 40000 would wrap to -25536 in 16 bits and read as failed.
            sound->cacheState = int16_t(answer > INT16_MAX ? INT16_MAX : answer);
            sound->handle = handle;
            player_->holdsCachedSounds = true;
        }
        // Leaving before MakeActive lets the sound now active play on.
        if (sound->handle == nullptr) {
            return;
        }
        MakeActive(sound, thread);
        PC_SI_PlayCachedSound(player_, sound->handle, loops, value);
    } else if (sound->format == 0) {
        return;  // silent
    } else {
        MakeActive(sound, thread);
        const int answer = PC_SI_PlaySound(player_, sound->data, sound->length, loops);
        // A refused sound stays active but is not marked playing, so a later stop resets its
        // owner's marks without a host call.
        if (answer == 0 || answer == -2) {
            player_->NotifyError(7);
            return;
        }
    }
    sound->playing = true;
}

void CDeviceSoundMixer::StopActiveDeviceSound() {
    CDeviceSound* sound = active_;
    if (sound == nullptr) {
        return;
    }
    if (sound->owner != nullptr) {
        sound->owner->soundMarks[0] = -1;
        sound->owner->soundMarks[1] = -1;
    }
    // The fields are cleared before the host call, so a call back into the mixer from there finds
    // nothing active. An active sound that is not playing stays in active_.
    if (sound->playing) {
        sound->playing = false;
        sound->scriptObject = nullptr;
        sound->owner = nullptr;
        active_ = nullptr;
        PC_SI_StopSound(player_, sound->data);
    }
}

void CDeviceSoundMixer::RemoveAll() { StopActiveDeviceSound(); }

void CDeviceSoundMixer::RemoveTagged(const void* /*tag*/) { StopActiveDeviceSound(); }

void CDeviceSoundMixer::PlayerStop() { StopActiveDeviceSound(); }

void CDeviceSoundMixer::FreeSound(CDeviceSound* sound) {
    if (sound == nullptr) {
        return;
    }
    if (active_ == sound) {
        active_ = nullptr;  // never left pointing at freed memory
    }
    // The host is not told to stop here, and stopping needs sound->data, so a playing sound has to
    // be stopped before this. Clearing ownsData and data makes a second call free nothing; the
    // CDeviceSound itself is left to its owner.
    if (sound->ownsData) {
        swf::Free(const_cast<uint8_t*>(sound->data));
        sound->ownsData = false;
    }
    sound->data = nullptr;
    sound->length = 0;
}

void CDeviceSoundMixer::RemoveThread(const ScriptThread* thread) {
    // Without this, the next stop would write its sound marks into a thread that is gone.
    if (active_ != nullptr && active_->owner == thread) {
        active_->owner = nullptr;
    }
}
