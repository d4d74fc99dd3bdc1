/*
 * Opens the SDL audio device and passes its callbacks on to a plain function pointer. Open starts
 * the audio subsystem, then opens and unpauses the device; the destructor undoes this in reverse
 * order. When a step fails, Open returns null.
 */
#include "platform/audio/AudioSdlDevice.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/audio/AI.h"

namespace {

// Sends stderr to /dev/null while it lives: ALSA and its plug-ins print
// several lines of their own when no sound card is there; our one line says it.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // saved stays -1 here, so the destructor leaves stderr alone.
        if (sink < 0) return;
        saved = dup(2);
        if (saved >= 0) dup2(sink, 2);
        close(sink);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

// user holds the function pointer itself, not an object. A stereo 16-bit frame is 4 bytes, so 2048
// bytes ask for 512 frames.
void Callback(void* user, Uint8* stream, int bytes) {
    reinterpret_cast<AudioSdlDevice::Pull>(user)(reinterpret_cast<s16*>(stream), u32(bytes) / 4);
}

}  // namespace

AudioSdlDevice* AudioSdlDevice::Open(Pull pull, std::string* why) {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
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
        // Copied before the shutdown below, since later SDL calls may overwrite the error text.
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused. Pulls can start before Open returns, so whatever pull uses must be
    // ready beforehand.
    SDL_PauseAudioDevice(device, 0);
    return new AudioSdlDevice(device);
}

AudioSdlDevice::~AudioSdlDevice() {
    const QuietStderr quiet;
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
