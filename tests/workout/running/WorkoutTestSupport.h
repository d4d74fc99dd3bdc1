#pragma once
// Workout definitions built in code, and a running workout on the sound
// system's workout clock over the Sonder millisecond counter (moved by the
// test): broadcasts and disc checks recorded, a disc folder of the test's
// own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/audio/AudioHost.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/Main.h"
#include "tests/tools/ToolTestSupport.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/WorkoutHooks.h"

namespace workouttest {

struct StepDef {
    const char* Name;
    int Beats;
    int Repetitions;
    const char* Move = "";
};

struct SequenceDef {
    const char* Id;
    std::vector<StepDef> Steps;
};

inline std::unique_ptr<CData::WorkoutInfo> MakeDefinition(float baseBPM, const std::vector<SequenceDef>& sequences,
                                                          const char* classID = "test_class") {
    auto info = std::make_unique<CData::WorkoutInfo>();
    info->workoutID = "test_workout";
    info->classID = classID;
    info->baseBPM = baseBPM;
    for (const SequenceDef& s : sequences) {
        auto* sequence = new CData::SequenceInfo;
        sequence->sequenceID = s.Id;
        for (const StepDef& d : s.Steps) {
            auto* step = new CData::AnimationInfo;
            step->sequence = sequence;
            step->animationName = d.Name;
            step->beats = d.Beats;
            step->repetitions = d.Repetitions;
            step->move = d.Move;
            sequence->animations.push_back(step);
        }
        info->sequences.push_back(sequence);
    }
    return info;
}

// What the workout sent up to the panels and the disc monitor.
struct Calls {
    static inline std::vector<std::string> broadcasts;
    static inline int discChecks = 0;
    static void Broadcast(const char* command, const char* parameter) {
        broadcasts.push_back(std::string(command) + " " + parameter);
    }
    static void CheckDisc() { ++discChecks; }
};

// A running sound system: the workout clock's calls are deferred to its
// worker, which runs them only once its bank is loaded. The bank is the
// build's demo bank, copied into `disc` unless that is the build's disc;
// headless, the worker ticks every millisecond of wall time. After the file
// system is up.
inline void StartSound(const std::filesystem::path& disc) {
    const std::filesystem::path built = std::filesystem::path(HALC_BINARY_DIR) / "disc";
    const char* const bank = "wii/Sound/SOUNDBANKS/UI.SDSBNK";
    if (!std::filesystem::equivalent(disc, built)) {
        std::filesystem::create_directories((disc / bank).parent_path());
        std::filesystem::copy_file(built / bank, disc / bank, std::filesystem::copy_options::overwrite_existing);
    }
    HostGetOptions().headless = true;
    AudioHostReset();
    FileSystem::Instance()->SetShortcut("[SOUND_BASE]", "/wii/Sound");
    CSound::Main::Initialize();
    CSound::Main::InitializeSubsystems(nullptr);
}

// WorkoutInit leaves the voice's preparation to the worker without waiting;
// it reads the definition, so a test waits for it before the definition dies.
inline float PrepareSound(const CData::WorkoutInfo& info, const CData::ClassInfo& classInfo) {
    const float tempo = CSound::Main::WorkoutInit(info, classInfo, false);
    CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true);
    return tempo;
}

inline void StopSound() {
    CSound::Main::Shutdown();
    AudioHostReset();
    HostGetOptions().headless = false;
    SDR_ms_count_use_host();
}

class WorkoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SDR_set_ms_count(kCounterAtStart);
        Calls::broadcasts.clear();
        Calls::discChecks = 0;
        WorkoutHooks::broadcastCommand = &Calls::Broadcast;
        WorkoutHooks::checkErrorWithDummyIO = &Calls::CheckDisc;
        disc = tooltest::WorkFolder("workout_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        ScriptManager::Instance()->Init();
        StartSound(disc);
    }
    void TearDown() override {
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        WorkoutHooks::broadcastCommand = nullptr;
        WorkoutHooks::checkErrorWithDummyIO = nullptr;
        StopSound();
        std::filesystem::remove_all(disc);
    }
    void WriteDiscFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((disc / path).parent_path());
        std::ofstream(disc / path, std::ios::binary) << text;
    }
    // The workout sound prepared as the workout state does (beats at the
    // definition's baseBPM), at the counter where the workout will start.
    static void PrepareClock(const CData::WorkoutInfo& info) {
        SDR_set_ms_count(kCounterAtStart);
        CData::ClassInfo classInfo;
        PrepareSound(info, classInfo);
    }
    // The counter `ms` after the start: Workout::Start at ClockAt(0) puts
    // the workout clock's 0 there.
    static void ClockAt(unsigned ms) { SDR_set_ms_count(kCounterAtStart + ms); }

    static constexpr unsigned kCounterAtStart = 1000;

    std::filesystem::path disc;
};

}  // namespace workouttest
