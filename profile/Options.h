#pragma once
// The player's options.
#include "base/core/String.h"

class Serializer;

namespace EProfile {

struct SOptions {
    // UseMetricFormat follows the program's region: false in the US region.
    SOptions();

    bool usePSEye = true;          // "UsePSEye": show the USB camera picture
    float musicVolume = 80.0f;     // "MusicVolume", percent
    float speechVolume = 100.0f;   // "SpeechVolume", percent
    float speechIntensity = 0.0f;  // "SpeechIntensity", the voice density
    String playlistName;           // "SelectedPlaylistName"
    bool useMetricFormat = true;   // "UseMetricFormat"

    void Serialize(Serializer* serializer);
};

// The voice density of the option "SpeechIntensity": truncated, and kept in
// the sound system's 0..3 (a damaged save's or a movie's negative or huge
// value would not convert, or would space the comments days apart).
unsigned VoiceDensityFromOption(float speechIntensity);

}  // namespace EProfile
