#include "game/video/VornVideo.h"

void VornVideo::Initialize() {}

int VornVideo::UseDefaultSound(int) { return 1; }

void VornVideo::MuteAllAudio(bool) {}

VornVideo::VornVideo() = default;

VornVideo::~VornVideo() { Close(); }

bool VornVideo::Open(const char* path, bool withSound) { return Open(path, true, withSound); }

bool VornVideo::Open(const char* path, bool, bool withSound) {
    fileName = path;
    sound = withSound;
    return false;
}

void VornVideo::Close() {}

void VornVideo::Restart() {}

IVector2 VornVideo::GetVideoSize() const { return IVector2(); }

int VornVideo::GetFps() const { return 0; }

void VornVideo::SetSoundEnabled(bool) {}

void VornVideo::SetVolume(float) {}

// Without a video there is nothing left to play: waiting callers go on.
bool VornVideo::IsFinished() const { return !error; }

bool VornVideo::IsInErrorState() const { return error; }

void VornVideo::Update(float) {}

void VornVideo::Render(float, float, float, float) {}
