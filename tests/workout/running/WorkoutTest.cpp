// The running workout on the sound system's manual clock: tempo, step
// timing, the current step, beats, the white fade, moves, pausing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderStatesStack.h"
#include "effects/FogParameters.h"
#include "engine/animation/AnimatedModel.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/events/EventMgr.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/events/Evt_Workout_Paused.h"
#include "workout/events/IEventListener.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/Workout.h"
#include "workout/trainer/Trainer.h"

namespace {

using workouttest::Calls;
using workouttest::MakeDefinition;

class WorkoutTest : public workouttest::WorkoutFixture {
protected:
    void TearDown() override {
        if (workout) {
            workout->Exit();
            workout.reset();
        }
        gameFiles.reset();
        WorkoutFixture::TearDown();
    }
    // A generated trainer "tt_trainer" for `info`, and packed animations of
    // 2 s under the given names ("[ANIM]/NAME.mrwz").
    void WithTrainer(CData::WorkoutInfo& info, const std::vector<std::string>& animations) {
        gameFiles = std::make_unique<trainertest::GameFiles>();
        trainergen::Options options;
        options.name = "tt_trainer";
        options.textured = false;
        trainertest::WriteTrainer(disc, options);
        for (const std::string& name : animations) {
            trainertest::Build(disc, "wii/Animations/" + name + ".mrwz", trainergen::WaveXml(options, "wave", 2.0f));
        }
        info.trainer = "tt_trainer";
    }
    // A workout over `info` at `bpm`, its clock prepared at the resulting tempo.
    Workout& Run(const CData::WorkoutInfo& info, float bpm) {
        workout = std::make_unique<Workout>(false);
        workout->BindWorkoutInfo(&info);
        EXPECT_TRUE(workout->Init(bpm));
        PrepareClock(info);
        return *workout;
    }
    // One frame at `ms` on the sound clock.
    void Frame(unsigned ms) {
        ClockAt(ms);
        workout->Update(1.0f / 60.0f);
    }

    std::unique_ptr<Workout> workout;
    std::unique_ptr<trainertest::GameFiles> gameFiles;
};

TEST_F(WorkoutTest, TempoFallsBackToBaseThenTo120) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        float Bpm, Base, Tempo;
    };
    const row rows[] = {
        {0.0f, 0.0f, 120.0f},  {0.0f, 95.0f, 95.0f},   {110.0f, 95.0f, 110.0f}, {0.0f, -3.0f, 120.0f},
        {-5.0f, 95.0f, 95.0f}, {nan, 95.0f, 95.0f},    {inf, 95.0f, 95.0f},     {0.0f, nan, 120.0f},
        {0.0f, inf, 120.0f},   {-inf, -inf, 120.0f},
    };
    for (const row& r : rows) {
        auto info = MakeDefinition(r.Base, {{"s", {{"a", 2, 1}}}});
        Workout w(false);
        w.BindWorkoutInfo(info.get());
        ASSERT_TRUE(w.Init(r.Bpm));
        EXPECT_FLOAT_EQ(r.Tempo, w.GetTempo()) << r.Bpm << " " << r.Base;
        EXPECT_TRUE(std::isfinite(w.GetTotalDuration()));
        w.Exit();
    }
}

TEST_F(WorkoutTest, InitWithoutDefinitionFails) {
    Workout w(false);
    EXPECT_FALSE(w.Init(120.0f));
    EXPECT_EQ(nullptr, w.GetTrainer());
    w.Exit();
}

TEST_F(WorkoutTest, StepDurationsFromBeatsRepetitionsAndTempo) {
    struct row {
        int Beats, Repetitions;
        float Bpm, RepetitionSeconds, Duration, Beats_;
    };
    const row rows[] = {
        {2, 8, 120.0f, 1.0f, 8.0f, 2.0f},   // the worked example
        {0, 4, 120.0f, 0.5f, 2.0f, 1.0f},   // no beats: one per repetition
        {-2, 4, 60.0f, 1.0f, 4.0f, 1.0f},   // negative beats too
        {4, 0, 120.0f, 2.0f, 0.0f, 4.0f},   // no repetitions: no time
        {4, -3, 120.0f, 2.0f, 0.0f, 4.0f},  // negative repetitions count as none
        {3, 2, 90.0f, 2.0f, 4.0f, 3.0f},
    };
    for (const row& r : rows) {
        auto info = MakeDefinition(0.0f, {{"s", {{"a", r.Beats, r.Repetitions}}}});
        Workout w(false);
        w.BindWorkoutInfo(info.get());
        ASSERT_TRUE(w.Init(r.Bpm));
        ASSERT_EQ(1u, w.GetSteps().size());
        const ExerciseStep& step = *w.GetSteps()[0];
        EXPECT_FLOAT_EQ(r.Beats_, step.beats) << r.Beats << "x" << r.Repetitions;
        EXPECT_FLOAT_EQ(r.RepetitionSeconds, step.repetitionSeconds) << r.Beats << "x" << r.Repetitions;
        EXPECT_FLOAT_EQ(r.Duration, step.duration) << r.Beats << "x" << r.Repetitions;
        EXPECT_GE(step.repetitions, 0);
        EXPECT_FLOAT_EQ(r.Duration, w.GetTotalDuration());
        EXPECT_FLOAT_EQ(1.0f, step.speedFactor);  // no animation data
        w.Exit();
    }
}

TEST_F(WorkoutTest, StepsKnowTheirPlaceAndLoadSortedByNameWithoutWhiteBlend) {
    auto info = MakeDefinition(120.0f, {{"one", {{"zeta", 2, 1}, {"alpha", 2, 1}}},
                                        {"WhiteBlendTransition", {{"WhiteBlend", 4, 1}}},
                                        {"two", {{"beta", 2, 1}, {"alpha", 2, 2}}}});
    WithTrainer(*info, {"alpha", "beta", "zeta", "WhiteBlend"});
    Workout& w = Run(*info, 0.0f);
    ASSERT_EQ(5u, w.GetSteps().size());
    const int where[5][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(where[i][0], w.GetSteps()[i]->sequenceIndex);
        EXPECT_EQ(where[i][1], w.GetSteps()[i]->indexInSequence);
        EXPECT_EQ(info->sequences[where[i][0]]->animations[where[i][1]], w.GetSteps()[i]->animationInfo);
    }
    // One cache entry per name loaded; the white fade has none.
    const TrainerAnimationLoader& loader = w.GetTrainer()->GetAnimationLoader();
    EXPECT_EQ(3u, loader.GetCacheEntryCount());
    EXPECT_EQ(nullptr, loader.FindCacheEntry(String("WhiteBlend")));
    for (int i : {0, 1, 3, 4}) EXPECT_NE(nullptr, w.GetSteps()[i]->animationStub.cacheEntry) << i;
    EXPECT_EQ(w.GetSteps()[1]->animationStub.cacheEntry, w.GetSteps()[4]->animationStub.cacheEntry);
    EXPECT_EQ(nullptr, w.GetSteps()[2]->animationStub.cacheEntry);

    ASSERT_EQ(3u, w.GetSequences().size());
    EXPECT_EQ(2, w.GetSequences()[2].numSteps);
    EXPECT_EQ(3, w.GetSequences()[2].firstStep);
    EXPECT_FLOAT_EQ(3.0f, w.GetSequenceTime(2));
    EXPECT_FLOAT_EQ(-1.0f, w.GetSequenceTime(3));
    EXPECT_STREQ("WhiteBlendTransition", w.GetSequenceID(1).c_str());
    EXPECT_STREQ("", w.GetSequenceID(3).c_str());
    EXPECT_EQ(&w.GetSequences()[1], w.GetSequenceByExerciseIndex(2));
    EXPECT_EQ(&w.GetSequences()[2], w.GetNextSequenceByExerciseIndex(2));
    EXPECT_EQ(nullptr, w.GetNextSequenceByExerciseIndex(4));
    EXPECT_EQ(nullptr, w.GetSequenceByExerciseIndex(5));
}

// (-S, E - S) per step, S and E on whole beats of the running sum.
TEST_F(WorkoutTest, StartHandsTheTrainerEachStepsStartAndLength) {
    auto info = MakeDefinition(0.0f, {{"s", {{"a", 2, 4}, {"b", 3, 1}, {"c", 1, 0}, {"d", 1, 3}}}});
    WithTrainer(*info, {});
    Workout& w = Run(*info, 90.0f);
    w.Start();
    ClockAt(250);
    w.Update(0.0f);
    EXPECT_EQ(1, Calls::discChecks);
    EXPECT_TRUE(CSound::Main::IsWorkoutRunning());
    EXPECT_FLOAT_EQ(0.25f, w.GetTime());
    // Beats 8, 3, 0, 3 at 90 per minute: starts 0, 16/3, 22/3, 22/3 seconds.
    const float starts[] = {0.0f, 16.0f / 3.0f, 22.0f / 3.0f, 22.0f / 3.0f};
    const auto& registered = w.GetTrainer()->GetAnimationLoader().GetSteps();
    ASSERT_EQ(4u, registered.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.GetSteps()[i], registered[i].first);
        EXPECT_FLOAT_EQ(-starts[i], registered[i].second) << i;
    }
}

TEST_F(WorkoutTest, StartWithoutStepsOnlyChecksTheDisc) {
    auto info = MakeDefinition(120.0f, {{"s", {}}});
    WithTrainer(*info, {});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    EXPECT_EQ(1, Calls::discChecks);
    EXPECT_FALSE(CSound::Main::IsWorkoutRunning());
    EXPECT_TRUE(w.GetTrainer()->GetAnimationLoader().GetSteps().empty());
}

// Steps of 1, 2 and 3 seconds: each covers [start, start + length).
TEST_F(WorkoutTest, CurrentStepAtItsBoundariesAndWhenTheClockGoesBack) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 1}, {"b", 2, 2}, {"c", 2, 3}}}});
    WithTrainer(*info, {"a", "b", "c"});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    struct row {
        unsigned Ms;
        unsigned Index;
        float TimeInStep;
        bool Changed;  // the workout's own record; the trainer then plays the step's control
    };
    const row rows[] = {
        {0, 0, 0.0f, false},   {999, 0, 0.999f, false}, {1000, 1, 0.0f, true},    {2999, 1, 1.999f, false},
        {3000, 2, 0.0f, true}, {4500, 2, 1.5f, false},  {500, 0, 0.5f, true},     // back
        {4000, 2, 1.0f, true}, {3999, 2, 0.999f, false}, {2000, 1, 1.0f, true},   // back by one step
    };
    Trainer& trainer = *w.GetTrainer();
    float previous = 0.0f;
    for (const row& r : rows) {
        Frame(r.Ms);
        const float now = float(r.Ms) / 1000.0f;
        EXPECT_EQ(r.Index, w.GetExerciseIndex()) << r.Ms;
        EXPECT_NEAR(r.TimeInStep, w.GetTimeInStep(), 1e-5f) << r.Ms;
        EXPECT_EQ(w.GetSteps()[r.Index], trainer.GetAnimationLoader().GetCurrentStep()) << r.Ms;
        // Sampled at the workout time plus the clock's step (none backwards).
        EXPECT_FLOAT_EQ(now + std::max(0.0f, now - previous), trainer.GetModel()->clock) << r.Ms;
        previous = now;
    }
    EXPECT_FALSE(w.IsFinished());
}

TEST_F(WorkoutTest, ClockPastTheEndStopsAtTheTotal) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 2}, {"b", 2, 2}}}});
    WithTrainer(*info, {"a"});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    Frame(1000);
    Trainer& trainer = *w.GetTrainer();
    EXPECT_FLOAT_EQ(2.0f, trainer.GetModel()->clock);  // advanced by the clock's step, not the frame time
    Calls::broadcasts.clear();

    Frame(9000);
    EXPECT_FLOAT_EQ(4.0f, w.GetTime());
    EXPECT_EQ(2u, w.GetExerciseIndex());
    EXPECT_TRUE(w.IsFinished());
    EXPECT_FLOAT_EQ(2.0f, trainer.GetModel()->clock);  // no update past the end
    EXPECT_EQ(1u, Calls::broadcasts.size());  // the beat of that frame, then none
    Frame(9500);
    Frame(12000);
    EXPECT_FLOAT_EQ(2.0f, trainer.GetModel()->clock);
    EXPECT_EQ(1u, Calls::broadcasts.size());
    EXPECT_FLOAT_EQ(4.0f, w.GetTime());
}

TEST_F(WorkoutTest, StandingClockIsNoticed) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 4}}}});
    WithTrainer(*info, {"a"});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    Frame(500);
    EXPECT_FALSE(w.IsClockStopped());
    Frame(500);
    EXPECT_TRUE(w.IsClockStopped());
    Frame(400);  // backwards: no negative step
    EXPECT_TRUE(w.IsClockStopped());
    EXPECT_FLOAT_EQ(0.4f, w.GetTrainer()->GetModel()->clock);  // a step of 0
}

TEST_F(WorkoutTest, OneBeatAnnouncementPerNewBeatNoneAfterRestartUntilPastTheLast) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 20}}}});
    WithTrainer(*info, {"a"});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    // 120 per minute: a beat every 500 ms. Per frame: announcements so far.
    struct row {
        unsigned Ms;
        size_t Count;
        int LastBeat;
    };
    const row before[] = {{0, 0, 0}, {499, 0, 0}, {500, 1, 1}, {999, 1, 1}, {1000, 2, 2}, {2600, 3, 5}};
    for (const row& r : before) {
        Frame(r.Ms);
        EXPECT_EQ(r.Count, Calls::broadcasts.size()) << r.Ms;
        EXPECT_EQ(r.LastBeat, w.GetLastBeat()) << r.Ms;
    }
    for (const std::string& b : Calls::broadcasts) EXPECT_EQ("notify msg_new_beat", b);

    ClockAt(0);
    w.Restart();
    // Stopped (its steps forgotten), started again: the step registered once
    // more and playing from the restart's update.
    const TrainerAnimationLoader& loader = w.GetTrainer()->GetAnimationLoader();
    EXPECT_EQ(1u, loader.GetSteps().size());
    EXPECT_EQ(w.GetSteps()[0], loader.GetCurrentStep());
    EXPECT_EQ(nullptr, loader.GetLastControl());
    EXPECT_EQ(0u, w.GetExerciseIndex());
    const row after[] = {{500, 3, 5}, {2500, 3, 5}, {2999, 3, 5}, {3000, 4, 6}, {3500, 5, 7}};
    for (const row& r : after) {
        Frame(r.Ms);
        EXPECT_EQ(r.Count, Calls::broadcasts.size()) << r.Ms;
        EXPECT_EQ(r.LastBeat, w.GetLastBeat()) << r.Ms;
    }
}

// 4 s, 4 s, a 2 s transition, 4 s, 4 s at 120 per minute: the fade begins at
// 7.5 s (a quarter of the transition early) at 255 / 0.5 s, the screen stays
// white through the transition and fades back from 10 s at the same rate.
TEST_F(WorkoutTest, WhiteFadeAtHandWorkedTimes) {
    auto info = MakeDefinition(120.0f, {{"a", {{"x", 2, 4}, {"y", 2, 4}}},
                                        {"WhiteBlendTransition", {{"whiteblend", 4, 1}}},
                                        {"b", {{"z", 2, 4}, {"w", 2, 4}}}});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    struct row {
        unsigned Ms;
        int Alpha;
        bool Fading;
    };
    const row rows[] = {
        {7000, 0, false},  {7375, 0, false},  {7500, 68, true},   // 510 x 0.125 + 5
        {7750, 196, true}, {7875, 255, true}, {8000, 255, true},  // 510 x 0.5 + 5, capped
        {9000, 255, true}, {9875, 255, true}, {10000, 255, true}, // fading out: timer 0.5 -> 0.375
        {10125, 196, true}, {10250, 132, true}, {10375, 68, true}, {10500, 0, false},  // 0 + 5: done
        {11000, 0, false},
    };
    for (const row& r : rows) {
        Frame(r.Ms);
        EXPECT_EQ(r.Alpha, int(w.GetWhiteBlendColor().value & 0xFF)) << r.Ms;
        EXPECT_EQ(0xFFFFFF00u, w.GetWhiteBlendColor().value & 0xFFFFFF00u) << r.Ms;
        EXPECT_EQ(r.Fading, w.GetWhiteBlendTimer() >= 0.0f) << r.Ms;
    }
}

TEST_F(WorkoutTest, ZeroLengthTransitionNeverTurnsWhite) {
    auto info = MakeDefinition(120.0f, {{"a", {{"x", 2, 2}}},
                                        {"WhiteBlendTransition", {{"whiteblend", 4, 0}}},
                                        {"b", {{"z", 2, 2}}}});
    Workout& w = Run(*info, 0.0f);
    w.Start();
    EXPECT_FLOAT_EQ(4.0f, w.GetTotalDuration());
    for (unsigned ms = 0; ms <= 4000; ms += 125) {
        Frame(ms);
        EXPECT_EQ(0u, w.GetWhiteBlendColor().value & 0xFF) << ms;
        EXPECT_LT(w.GetWhiteBlendTimer(), 0.0f) << ms;
    }
}

// A sequence counts as one with a move when a step has one, or, after a
// sequence of two or more steps and until a transition, when one of the next
// two sequences has one.
TEST_F(WorkoutTest, MoveFlagsLookAheadUntilATransition) {
    auto info = MakeDefinition(120.0f, {{"s0", {{"a", 2, 1}, {"b", 2, 1}}},
                                        {"s1", {{"a", 2, 1}}},
                                        {"s2", {{"a", 2, 1}}},
                                        {"s3", {{"a", 2, 1, "jump"}}},
                                        {"WhiteBlendTransition", {{"whiteblend", 4, 1, "jump"}}},
                                        {"s5", {{"a", 2, 1}, {"b", 2, 1}}},
                                        {"s6", {{"a", 2, 1}}},
                                        {"s7", {{"a", 2, 1, "kick"}}}});
    Workout& w = Run(*info, 0.0f);
    const bool want[] = {false, true, true, true, false, false, true, true};
    ASSERT_EQ(8u, w.GetSequences().size());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(want[i], w.GetSequences()[i].hasMove) << i;
    EXPECT_EQ(5, w.GetMoveSequenceCount());
    EXPECT_TRUE(w.CheckForMove(info->sequences[3]));
    EXPECT_FALSE(w.CheckForMove(info->sequences[2]));
}

TEST_F(WorkoutTest, PauseWorkoutEventPausesAndAnswersWorkoutPaused) {
    struct Recorder : IEventListener {
        bool HandleEvent(const IEvent& e) override {
            if (auto* paused = dynamic_cast<const Evt_Workout_Paused*>(&e)) answers.push_back(paused->IsPaused());
            return false;
        }
        std::vector<bool> answers;
    } recorder;
    EventMgr* events = EventMgr::Instance();
    events->Tick(EventMgr::ms_noTimeLimit);  // answers earlier tests left queued are not this test's
    events->RegisterListener(&recorder, Evt_Workout_Paused::ms_Type);
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 4}}}});
    Workout& w = Run(*info, 0.0f);

    ASSERT_TRUE(events->QueueEvent(new Evt_Pause_Workout(true)));
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_TRUE(w.IsPaused());
    events->Tick(EventMgr::ms_noTimeLimit);
    ASSERT_TRUE(events->QueueEvent(new Evt_Pause_Workout(false)));
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_FALSE(w.IsPaused());
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_EQ((std::vector<bool>{true, false}), recorder.answers);

    // After Exit the workout no longer listens.
    w.Exit();
    events->QueueEvent(new Evt_Pause_Workout(true));
    events->Tick(EventMgr::ms_noTimeLimit);
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_FALSE(w.IsPaused());
    EXPECT_EQ(2u, recorder.answers.size());
    events->UnRegisterListener(&recorder, Evt_Workout_Paused::ms_Type);
    workout.reset();
}

TEST_F(WorkoutTest, CameraOffsetScriptValues) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 4}}}});
    {
        Workout& w = Run(*info, 0.0f);  // no script: the defaults stay
        EXPECT_FLOAT_EQ(0.0f, w.GetCameraOffsetDuration());
        EXPECT_FLOAT_EQ(40.0f, w.GetCameraDamper());
        EXPECT_FLOAT_EQ(1.0f, w.GetMinOffsetFactor());
        w.Exit();
    }
    WriteDiscFile("common/scripts/camera/cameraOffset.lua",
                  "function GetCameraDuration() return 1.5 end\n"
                  "function GetCameraDamper() return 12 end\n");
    FileSystem::Instance()->SetShortcut("[CommonScripts]", "/common/scripts");
    Workout& w = Run(*info, 0.0f);
    EXPECT_FLOAT_EQ(1.5f, w.GetCameraOffsetDuration());
    EXPECT_FLOAT_EQ(12.0f, w.GetCameraDamper());
    EXPECT_FLOAT_EQ(1.0f, w.GetMinOffsetFactor());  // the script lacks it
    EXPECT_EQ(0u, ScriptManager::Instance()->GetNumScripts());  // deleted after reading
    w.Exit();
    WriteDiscFile("common/scripts/camera/cameraOffset.lua", "function GetCamerMinOffsetFactor() return 0.25 end\n");
    Workout& again = Run(*info, 0.0f);
    EXPECT_FLOAT_EQ(0.25f, again.GetMinOffsetFactor());
    FileSystem::Instance()->RemoveShortcut("[CommonScripts]");
}

// A fade time that is no finite positive number ends the fade at once (a NaN
// one made the camera NaN, an infinite one kept the offset fading for good);
// the factor stays a share of the offset, 0 to 1, NaN leaving the full one.
TEST_F(WorkoutTest, CameraOffsetScriptNumbersOutOfRange) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 4}}}});
    FileSystem::Instance()->SetShortcut("[CommonScripts]", "/common/scripts");
    struct row {
        const char* Returned;
        float Duration, Factor;
    };
    const row rows[] = {
        {"0.5", 0.5f, 0.5f},  {"0/0", 0.0f, 1.0f}, {"1/0", 0.0f, 1.0f},
        {"-1/0", 0.0f, 0.0f}, {"-2", 0.0f, 0.0f},  {"3", 3.0f, 1.0f},
    };
    for (const row& r : rows) {
        WriteDiscFile("common/scripts/camera/cameraOffset.lua",
                      std::string("function GetCameraDuration() return ") + r.Returned +
                          " end\nfunction GetCamerMinOffsetFactor() return " + r.Returned + " end\n");
        Workout& w = Run(*info, 0.0f);
        EXPECT_EQ(r.Duration, w.GetCameraOffsetDuration()) << r.Returned;
        EXPECT_EQ(r.Factor, w.GetMinOffsetFactor()) << r.Returned;
        w.Exit();
    }
    FileSystem::Instance()->RemoveShortcut("[CommonScripts]");
}

TEST_F(WorkoutTest, Render3dPushesTheSceneFogOrFogOff) {
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 4}}}});
    Workout& w = Run(*info, 0.0f);
    const s32 depth = RenderStatesStack::GetDepth();
    RenderStatesCacheBase::states[s32(RenderState::Fog)].value = 1;  // whatever was in force before
    w.Render3d();
    FogParameters* fog = FogParameters::CreateFogParameters();
    fog->enabled = true;
    w.Render3d();
    FogParameters::DestroyFogParameters();
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    EXPECT_EQ(1, RenderStatesCacheBase::states[s32(RenderState::Fog)].value);
    w.RenderTrainer();
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    RenderStatesCacheBase::states[s32(RenderState::Fog)].value = 0;
}

}  // namespace
