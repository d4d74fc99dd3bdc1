#pragma once
// The options screen: the current options, and their edits. The movie sends
// one member while the player moves a control (a partial edit: the sound
// follows at once, the stored options stay) or all six when the screen is
// confirmed (a complete edit: stored and saved when anything changed).
//
// A member of the wrong type still counts as sent, with the current value,
// and has no effect of its own: a slip changes nothing.
#include "base/core/String.h"
#include "ui_middleware/DataProvider.h"

class DataProviderOptions : public vesk::DataProvider {
public:
    // What an edit calls outside the profile: the sound facade and the
    // camera test. Tests replace them; the defaults are the game's.
    struct Calls {
        void (*playVoiceSoundEvent)(const char* name);
        void (*setMusicVolume)(float percent);
        void (*setVoiceVolume)(float percent);
        void (*workoutSetVoiceDensity)(unsigned density);
        int (*playlistSetByName)(String& name);
        int (*playlistGetSongsToAnalyze)();
        void (*playlistAnalyzeStart)();
        void (*playlistAnalyzeStop)();
        bool (*isCameraAttached)();  // the camera's three state flags all set
    };
    static const Calls s_GameCalls;
    static Calls s_Calls;

    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Any index, count and parameters: one object {"UsePSEye", "MusicVolume",
    // "SpeechVolume", "SpeechIntensity", "SelectedPlaylistName",
    // "UseMetricFormat"}.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
    // -1 unless index is 0; applies the members the item carries, returns 0.
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override;
};
