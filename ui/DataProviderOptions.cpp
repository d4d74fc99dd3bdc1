/*
 * Hands the stored options to the movie and applies its edits. Replace walks the six members in a
 * fixed order, building a new option set beside the stored one and calling the sound system or
 * sending notices on the way. A single flag, cleared by the first missing member, decides both how
 * later members act and whether the set is stored at the end. Outside calls go through a
 * replaceable table of function pointers, apart from the broadcasts and the profile itself.
 */
#include "ui/DataProviderOptions.h"

#include <cfloat>

#include "profile/Options.h"
#include "profile/PlayerProfile.h"
#include "sound/CSound_Main.h"
#include "ui/DataProviderIO.h"
#include "ui/ScriptInterface.h"
#include "workout/camera/UsbCamera.h"

namespace {

// A free function because the call table holds plain function pointers, while IsAttached needs the
// camera instance.
bool OptionsCameraAttached() { return UsbCamera::Instance()->IsAttached(); }

// A movie number as the float an option holds (beyond the float range, the
// largest float of that sign).
float OptionsNarrow(double value) {
    // Converting a double beyond the float range is undefined in C++, so the bounds are tested
    // first: 1e39 becomes FLT_MAX.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// How the item carries a member.
enum class OptionsMember { kMissing, kWrongType, kPresent };

// Keeps absent apart from mistyped, because only an absent member makes the edit partial. A value
// whose type cannot be read counts as mistyped. On kPresent, value holds the wanted type, so the
// callers read it without testing again.
OptionsMember OptionsRead(const vesk::ASObject& item, const char* name, vesk::ASValue::ValueType wanted,
                          vesk::ASValue& value) {
    if (item.GetVariable(name, value).HasFailed()) return OptionsMember::kMissing;
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    if (value.GetType(type).HasFailed() || type != wanted) return OptionsMember::kWrongType;
    return OptionsMember::kPresent;
}

bool OptionsDiffer(const EProfile::SOptions& a, const EProfile::SOptions& b) {
    // Volumes and intensity are compared exactly, without a tolerance, so the smallest change
    // counts. The playlist name is compared by content.
    return a.usePSEye != b.usePSEye || a.musicVolume != b.musicVolume || a.speechVolume != b.speechVolume ||
           a.speechIntensity != b.speechIntensity || a.playlistName.Compare(b.playlistName) != 0 ||
           a.useMetricFormat != b.useMetricFormat;
}

}  // namespace

// Filled by position: the entries must stay in the order of the fields in Calls. Several fields
// share a signature, so a swapped pair would still compile.
const DataProviderOptions::Calls DataProviderOptions::s_GameCalls = {
    &CSound::Main::PlayVoiceSoundEvent,   &CSound::Main::SetMusicVolume,
    &CSound::Main::SetVoiceVolume,        &CSound::Main::WorkoutSetVoiceDensity,
    &CSound::Main::PlaylistSetByName,     &CSound::Main::PlaylistGetSongsToAnalyze,
    &CSound::Main::PlaylistAnalyzeStart,  &CSound::Main::PlaylistAnalyzeStop,
    &OptionsCameraAttached,
};
// Has to stay below s_GameCalls, which it copies: statics of one source file are initialised from
// top to bottom.
DataProviderOptions::Calls DataProviderOptions::s_Calls = DataProviderOptions::s_GameCalls;

std::int32_t DataProviderOptions::GetLength() { return 1; }

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    vesk::Player* player = GetPlayer();
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile == nullptr) return DataProviderIO::NoData(player);
    const EProfile::SOptions options = profile->GetOptions();
    vesk::ASObject item(player);
    DataProviderIO::SetBool(item, "UsePSEye", options.usePSEye);
    DataProviderIO::SetNumber(item, "MusicVolume", options.musicVolume);
    DataProviderIO::SetNumber(item, "SpeechVolume", options.speechVolume);
    DataProviderIO::SetNumber(item, "SpeechIntensity", options.speechIntensity);
    DataProviderIO::SetString(item, "SelectedPlaylistName", options.playlistName);
    DataProviderIO::SetBool(item, "UseMetricFormat", options.useMetricFormat);
    vesk::ASArray answer(player);
    answer.Push(item);
    return DataProviderIO::Data(answer);
}

std::int32_t DataProviderOptions::Replace(unsigned long index, const vesk::ASObject& item) {
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    vesk::Player* player = item.GetPlayer();
    // Tested before the first member is read, so a refused edit makes no sound, sends no notice
    // and stores nothing.
    if (index != 0 || profile == nullptr || player == nullptr) return -1;
    const Calls& calls = s_Calls;
    const EProfile::SOptions current = profile->GetOptions();
    EProfile::SOptions next;  // the defaults: a partial edit never stores it
    // Says only whether the members handled so far were all present, so the order of the switches
    // matters. With MusicVolume 40 sent alone, the missing UsePSEye clears it, the music switch
    // plays the voice sample and sets 40, and the final test stores nothing.
    bool complete = true;
    vesk::ASValue value(player);

    switch (OptionsRead(item, "UsePSEye", vesk::ASValue::kBoolean, value)) {
        case OptionsMember::kMissing: complete = false; break;
        // Taking the current value keeps the edit complete without adding a difference of its own.
        case OptionsMember::kWrongType: next.usePSEye = current.usePSEye; break;
        case OptionsMember::kPresent: {
            bool use = false;
            value.Get(use);
            // The notice needs an attached camera and a value that differs from the stored one.
            // The choice itself is taken over below even without a camera.
            if (calls.isCameraAttached() && use != current.usePSEye) {
                CVesk::ScriptInterface::BroadcastCommand(
                    "notify", use ? "msg_camera_connected" : "msg_camera_disconnected");
            }
            next.usePSEye = use;
            break;
        }
    }

    switch (OptionsRead(item, "MusicVolume", vesk::ASValue::kNumber, value)) {
        case OptionsMember::kMissing: complete = false; break;
        case OptionsMember::kWrongType: next.musicVolume = current.musicVolume; break;
        case OptionsMember::kPresent: {
            double volume = 0;
            value.Get(volume);
            // In a complete edit the flag is still true here, so confirming the screen sets the
            // volume without playing the sample.
            if (!complete) calls.playVoiceSoundEvent("TalkTrainerMotivation");  // a sample of the new level
            next.musicVolume = OptionsNarrow(volume);
            // Called for partial and complete edits alike, with the narrowed value that would be
            // stored.
            calls.setMusicVolume(next.musicVolume);
            break;
        }
    }

    switch (OptionsRead(item, "SpeechVolume", vesk::ASValue::kNumber, value)) {
        case OptionsMember::kMissing: complete = false; break;
        case OptionsMember::kWrongType: next.speechVolume = current.speechVolume; break;
        case OptionsMember::kPresent: {
            double volume = 0;
            value.Get(volume);
            // The same rule as for the music volume: the sample is heard only when a member above
            // was missing.
            if (!complete) calls.playVoiceSoundEvent("TalkTrainerMotivation");
            next.speechVolume = OptionsNarrow(volume);
            calls.setVoiceVolume(next.speechVolume);
            break;
        }
    }

    switch (OptionsRead(item, "SpeechIntensity", vesk::ASValue::kNumber, value)) {
        case OptionsMember::kMissing: complete = false; break;
        case OptionsMember::kWrongType: next.speechIntensity = current.speechIntensity; break;
        case OptionsMember::kPresent: {
            double intensity = 0;
            value.Get(intensity);
            next.speechIntensity = OptionsNarrow(intensity);
            // Bounded as at start-up, so the movie's value gives the density it will after a restart.
            if (complete) calls.workoutSetVoiceDensity(EProfile::VoiceDensityFromOption(next.speechIntensity));
            break;
        }
    }

    switch (OptionsRead(item, "SelectedPlaylistName", vesk::ASValue::kString, value)) {
        case OptionsMember::kMissing: complete = false; break;
        case OptionsMember::kWrongType: next.playlistName = current.playlistName; break;
        case OptionsMember::kPresent: {
            String name;
            DataProviderIO::TryGetString(item, "SelectedPlaylistName", name);
            // Takes the name by non-const reference, so what next stores below is the name as this
            // call leaves it.
            calls.playlistSetByName(name);
            // Analysis starts only in a partial edit with songs left to analyze. With none left,
            // or when the screen is confirmed, any analysis is stopped instead.
            if (!complete && calls.playlistGetSongsToAnalyze() > 0) {
                calls.playlistAnalyzeStart();
            } else {
                calls.playlistAnalyzeStop();
            }
            next.playlistName = name;
            break;
        }
    }

    switch (OptionsRead(item, "UseMetricFormat", vesk::ASValue::kBoolean, value)) {
        case OptionsMember::kMissing: complete = false; break;
        case OptionsMember::kWrongType: next.useMetricFormat = current.useMetricFormat; break;
        case OptionsMember::kPresent: {
            bool metric = false;
            value.Get(metric);
            // A change of the stored setting is told, either way: the
            // player's choice, not its distance from the region's default.
            if (metric != current.useMetricFormat) {
                CVesk::ScriptInterface::BroadcastCommand(
                    "notify", metric ? "msg_option_use_metric_on" : "msg_option_use_metric_off");
            }
            next.useMetricFormat = metric;
            break;
        }
    }

    // The only place that writes the profile. A partial edit must not get here, since next still
    // has defaults for the members that were missing.
    if (complete && OptionsDiffer(next, current)) {
        profile->SetOptions(next);
        profile->SaveToDisc();
    }
    // Also returned for a partial edit and for one that changed nothing.
    return 0;
}
