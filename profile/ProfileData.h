#pragma once
// One player's profile record: options, goal, time of the last save.
//
// Lacks, until the profile work lands: the saved record (loading, saving,
// statistics, weight history, fitness-test results). InitAndSync leaves the
// defaults; a save only counts up the sequence and marks itself pending.
#include "base/core/String.h"
#include "base/core/Time.h"

namespace EProfile {

struct SOptions {
    bool usePSEye = false;         // saved as "UsePSEye"
    float musicVolume = 100.0f;    // "MusicVolume", percent
    float speechVolume = 100.0f;   // "SpeechVolume", percent
    float speechIntensity = 1.0f;  // "SpeechIntensity", the voice density 0..3
    String playlistName;
};

struct SGoal {
    SGoal() = default;
    explicit SGoal(const String& goalId) : id(goalId) {}
    String id;
};

class CProfileData {
public:
    virtual ~CProfileData() = default;

    void InitAndSync();
    void Update();
    SOptions GetOptions() const { return options; }
    void SetOptions(const SOptions& newOptions) { options = newOptions; }
    SGoal GetGoal() const { return goal; }
    void SetGoal(const SGoal& newGoal) { goal = newGoal; }
    Time GetTimeStamp() const { return timeStamp; }
    void SaveToDisc();
    void SaveNewProfileToDisc();
    void Reset();
    bool IsSavePending() const { return savePending; }

    int slotIndex = 0;
    unsigned sequence = 0;
    String fileName;
    bool clockBehind = false;
    bool online = false;

protected:
    SOptions options;
    SGoal goal;
    Time timeStamp;
    bool savePending = false;
};

}  // namespace EProfile
