#include "platform/audio/AudioSdlDevice.h"

#include <SDL.h>

#include "platform/audio/AI.h"

namespace {

void Callback(void* user, Uint8* stream, int bytes) {
    reinterpret_cast<AudioSdlDevice::Pull>(user)(reinterpret_cast<s16*>(stream), u32(bytes) / 4);
}

}  // namespace

AudioSdlDevice* AudioSdlDevice::Open(Pull pull) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = s32(AI_SAMPLE_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // 16 ms a pull
    want.callback = Callback;
    want.userdata = reinterpret_cast<void*>(pull);
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return new AudioSdlDevice(device);
}

AudioSdlDevice::~AudioSdlDevice() {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
