#pragma once
// Plays a movie's sounds. No setter installs a game mixer, so movies always
// reach the null mixer, which answers -18. SoundMixerPrivate is the movie's
// route to its player's mixer.
#include "ui_middleware/Result.h"

namespace vesk {

class Player;
class Sound;

class SoundMixer {
public:
    SoundMixer() = default;
    virtual ~SoundMixer() = default;
    virtual Result Play(const Sound* sound, unsigned long count, double value) = 0;

    Player* player = nullptr;  // set around each call
};

class NullSoundMixer : public SoundMixer {
public:
    Result Play(const Sound*, unsigned long, double) override { return Result::kNotImplemented; }
    static NullSoundMixer ms_instance;
};

class SoundMixerPrivate {
public:
    explicit SoundMixerPrivate(Player* owner) : player(owner) {}
    // The player's mixer plays the sound with its player set for the call.
    Result PlaySound(const Sound* sound, unsigned long count, double value);

    Player* player;
};

}  // namespace vesk
