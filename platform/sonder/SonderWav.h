#pragma once
// The WAV reader and header writer live with the audio output.
#include "platform/audio/AudioWav.h"
