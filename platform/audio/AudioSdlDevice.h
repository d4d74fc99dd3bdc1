#pragma once
// The output of window runs: an SDL audio device at 32,028 Hz 16-bit stereo
// whose callback thread pulls the frames (SDL converts to the device's format).
#include <string>

#include "platform/os/OSTypes.h"

class AudioSdlDevice {
public:
    using Pull = void (*)(s16* frames, u32 count);
    // Null when no device opens, with the reason in why. What the sound
    // libraries print while they look for a device is kept off stderr.
    static AudioSdlDevice* Open(Pull pull, std::string* why);
    // Waits for a pull in progress to finish.
    ~AudioSdlDevice();
    AudioSdlDevice(const AudioSdlDevice&) = delete;
    AudioSdlDevice& operator=(const AudioSdlDevice&) = delete;

private:
    explicit AudioSdlDevice(u32 device) : m_device(device) {}
    u32 m_device;
};
