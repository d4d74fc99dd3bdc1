/*
 * Moves the player's options through a serializer by key name, in either direction, and turns the
 * stored speech intensity into a voice density. Amounts read from a save go through the
 * stored-value helpers afterwards.
 */
#include "profile/Options.h"

#include "base/serialization/Serializer.h"
#include "game/services/Global.h"
#include "profile/StoredAmounts.h"

namespace EProfile {

namespace {
constexpr int kRegionUS = 1;
}

SOptions::SOptions() : useMetricFormat(Global::GAME_REGION != kRegionUS) {}

void SOptions::Serialize(Serializer* serializer) {
    serializer->Update("UsePSEye", &usePSEye);
    serializer->Update("MusicVolume", &musicVolume);
    serializer->Update("SpeechVolume", &speechVolume);
    serializer->Update("SpeechIntensity", &speechIntensity);
    serializer->Update("SelectedPlaylistName", &playlistName);
    serializer->Update("UseMetricFormat", &useMetricFormat);
    if (serializer->IsReading()) {
        musicVolume = StoredPercent(musicVolume);
        speechVolume = StoredPercent(speechVolume);
        speechIntensity = StoredAmount(speechIntensity);
    }
}

unsigned VoiceDensityFromOption(float speechIntensity) {
    if (!(speechIntensity >= 0.0f)) return 0;  // also NaN
    // Tested before the cast, since converting a float too large for unsigned is undefined: 2.9
    // gives 2, infinity gives 3.
    if (speechIntensity >= 3.0f) return 3;
    return static_cast<unsigned>(speechIntensity);
}

}  // namespace EProfile
