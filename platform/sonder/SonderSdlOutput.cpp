/*
 * Plays a driver's mix through SDL: Open starts the default device, whose audio thread calls Pull,
 * and the destructor closes it, so the driver must outlive the object.
 */
#include "platform/sonder/SonderSdlOutput.h"

#include <SDL.h>

#include "platform/sonder/SonderMixer.h"

namespace {

void Pull(void* user, Uint8* stream, int bytes) {
    // A frame is two 16-bit samples, 4 bytes: a 2048-byte request mixes 512 frames.
    SDR_mix(static_cast<HDIGDRIVER>(user), reinterpret_cast<s16*>(stream), u32(bytes) / 4);
}

}  // namespace

SonderSdlOutput* SonderSdlOutput::Open(HDIGDRIVER d) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = s32(SDR_MIX_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // 16 ms a pull
    want.callback = Pull;
    want.userdata = d;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; no pull comes before this call.
    SDL_PauseAudioDevice(device, 0);
    return new SonderSdlOutput(device);
}

SonderSdlOutput::~SonderSdlOutput() {
    // Waits for a pull in progress to finish.
    SDL_CloseAudioDevice(Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
