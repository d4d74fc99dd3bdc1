// The trainer's face layers on a generated trainer with generated face
// animations, under a seeded random generator: file names, the mood
// sequences and their plans, blinks, eye looks, and the pose left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/LocalPose.h"
#include "engine/render/Transformation.h"
#include "platform/dvd/DVD.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/FaceAnimation.h"
#include "workout/trainer/Trainer.h"

namespace {

using Mood = CData::AnimationInfo::MoodType;

TEST(FaceFileNamesTest, MoodTransitionAndEyeFilesAreNamedByIndex) {
    struct row {
        int Index;
        const char* Name;
    };
    for (const row& r : {row{FaceAnimation::GetAnimIdx(1, FaceAnimation::IDLE_02), "fe_face_intense_idle_02.mrw"},
                         row{FaceAnimation::GetAnimIdx(2, FaceAnimation::POSE_01), "fe_face_relaxed_pose_01.mrw"},
                         row{FaceAnimation::GetTransitionIdx(0, 1), "fe_face_normal_to_intense.mrw"},
                         row{FaceAnimation::GetTransitionIdx(2, 0), "fe_face_relaxed_to_normal.mrw"}}) {
        EXPECT_STREQ(r.Name, FaceAnimation::GetFileName(String("fe_"), r.Index).c_str()) << r.Index;
    }
    EXPECT_EQ(29, EyeMotion::GetAnimIdx(EyeMotion::POSE, EyeMotion::FULL, 5));
    EXPECT_STREQ("fe_face_pose_eyesDownLeftFull.mrw", EyeMotion::GetFileName(String("fe_"), 29).c_str());
    EXPECT_STREQ("fe_face_anim_eyesUpHalf.mrw", EyeMotion::GetFileName(String("fe_"), 0).c_str());
}

TEST(FaceIdleChancesTest, TableByMinimumAndMaximumLoops) {
    struct row {
        int Min, Max;
        std::vector<float> P;
    };
    const row rows[] = {
        {1, 3, {-1.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.01f}},
        {2, 2, {-1.0f, -1.0f, 1.01f}},
        {0, 1, {0.5f, 1.01f}},
    };
    for (const row& r : rows) {
        const std::vector<float> p = FaceAnimation::IdleChances(r.Min, r.Max);
        ASSERT_EQ(r.P.size(), p.size()) << r.Min << " " << r.Max;
        for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(r.P[k], p[k], 1e-6f) << r.Min << " " << r.Max << " " << k;
    }
}

class FaceAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = tooltest::WorkFolder("face_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        files = std::make_unique<trainertest::GameFiles>();
        options.name = "tt_trainer";
        options.textured = false;
        trainertest::WriteTrainer(disc, options);
        Random::SetSeed(7);
    }
    void TearDown() override {
        trainer.reset();
        files.reset();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    // Face animations of the given length under the given file names.
    void Faces(const std::vector<std::string>& names, float seconds) {
        const std::string folder = "wii/Characters/tt_trainer/FaceAnimations/";
        const std::string first = folder + "source_" + std::to_string(int(seconds * 1000)) + ".mrw";
        if (!std::filesystem::exists(disc / first)) {
            std::string xml = trainergen::WaveXml(options, "face", seconds);
            if (seconds <= 0.0f) {
                // No keys: an animation that lasts no time.
                xml = trainergen::SkeletonXml(options);
                xml.replace(xml.rfind("</marrow>"), 9,
                            "  <animation name=\"face\" duration=\"0\" timestep=\"0.1\"><group name=\"" +
                                options.name + "\"/></animation>\n</marrow>\n");
            }
            trainertest::Build(disc, first, xml);
        }
        for (const std::string& name : names) {
            std::filesystem::copy_file(disc / first, disc / (folder + name),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    void Mood5(const char* mood, float seconds) {
        std::vector<std::string> names;
        for (const char* s : {"_idle_01", "_idle_02", "_idle_03", "_anim_01", "_pose_01"}) {
            names.push_back(std::string("tt_face_") + mood + s + ".mrw");
        }
        Faces(names, seconds);
    }
    FaceAnimation& Make() {
        trainer = std::make_unique<Trainer>(String("tt_trainer"));
        EXPECT_TRUE(trainer->Initialize(CData::ClassInfo()));
        EXPECT_NE(nullptr, trainer->GetFace());
        return *trainer->GetFace();
    }

    std::filesystem::path disc;
    std::unique_ptr<trainertest::GameFiles> files;
    trainergen::Options options;
    std::unique_ptr<Trainer> trainer;
};

TEST_F(FaceAnimationTest, ConsecutiveMoodsFormSequencesThatStartWithTheirTransitions) {
    Mood5("normal", 1.0f);
    Mood5("intense", 1.0f);
    Faces({"tt_face_normal_to_intense.mrw", "tt_face_intense_to_normal.mrw"}, 0.5f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 4.0f);
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 4.0f);
    face.RegisterMoodDuration(Mood::MOOD_INTENSE, 6.0f);
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 5.0f);
    face.RegisterMoodDuration(Mood::MOOD_RELAXED, 5.0f);  // no relaxed idle: registered as normal
    face.RegisterEndOfSequences();
    const auto& sequences = face.GetMoodSequences();
    ASSERT_EQ(3u, sequences.size());
    const Mood moods[] = {Mood::MOOD_NORMAL, Mood::MOOD_INTENSE, Mood::MOOD_NORMAL};
    const float durations[] = {8.0f, 6.0f, 10.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(moods[i], sequences[i].mood) << i;
        EXPECT_FLOAT_EQ(durations[i], sequences[i].duration) << i;
        ASSERT_FALSE(sequences[i].animsToPlay.empty()) << i;
        // Every plan ends with the closing pose, looped to fill the time.
        EXPECT_EQ(FaceAnimation::GetAnimIdx(moods[i], FaceAnimation::POSE_01), sequences[i].animsToPlay.back().index);
        EXPECT_GE(sequences[i].animsToPlay.back().loops, 1);
        float length = 0.0f;
        for (const auto& entry : sequences[i].animsToPlay) {
            length += (entry.index >= 15 ? 0.5f : 1.0f) * float(entry.loops);
        }
        EXPECT_GE(length, durations[i]) << i;
        EXPECT_LT(length, durations[i] + 2.01f) << i;
    }
    EXPECT_NE(FaceAnimation::GetTransitionIdx(0, 1), sequences[0].animsToPlay.front().index);
    EXPECT_EQ(FaceAnimation::GetTransitionIdx(0, 1), sequences[1].animsToPlay.front().index);
    EXPECT_EQ(FaceAnimation::GetTransitionIdx(1, 0), sequences[2].animsToPlay.front().index);
}

// min = max = 2 (P = -1, -1, 1.01): after the first idle, one idle after
// every two loops of the base expression.
TEST_F(FaceAnimationTest, EqualLoopBoundsPutAnIdleAfterEveryTwoBaseLoops) {
    Mood5("normal", 1.0f);
    FaceAnimation& face = Make();
    face.minLoopsBetweenIdles = 2;
    face.maxLoopsBetweenIdles = 2;
    for (int seed = 1; seed <= 5; ++seed) {
        Random::SetSeed(seed);
        face.Clear();
        face.RegisterMoodDuration(Mood::MOOD_NORMAL, 30.0f);
        face.RegisterEndOfSequences();
        const auto& list = face.GetMoodSequences()[0].animsToPlay;
        const int base = FaceAnimation::GetAnimIdx(0, FaceAnimation::ANIM_01);
        bool seenIdle = false;
        for (size_t k = 0; k + 1 < list.size(); ++k) {
            const bool idle = list[k].index % 5 < FaceAnimation::ANIM_01;
            if (idle) {
                EXPECT_EQ(1, list[k].loops);
                if (seenIdle) {
                    ASSERT_GE(k, 1u);
                    EXPECT_EQ(base, list[k - 1].index) << seed << " " << k;
                    EXPECT_EQ(2, list[k - 1].loops) << seed << " " << k;
                }
                seenIdle = true;
            }
        }
        EXPECT_TRUE(seenIdle) << seed;
    }
}

TEST_F(FaceAnimationTest, ZeroLengthAnimationsCountAsMissingAndPlanningEnds) {
    Mood5("normal", 0.0f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 10.0f);
    face.RegisterEndOfSequences();  // returns: nothing of length 0 is planned
    ASSERT_EQ(1u, face.GetMoodSequences().size());
    EXPECT_TRUE(face.GetMoodSequences()[0].animsToPlay.empty());
    EXPECT_TRUE(face.GetBlinking().GetBlinks().empty());
}

TEST_F(FaceAnimationTest, BlinksOnlyInWindowsLongerThanTwiceTheSpacing) {
    Faces({"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"}, 0.2f);
    Blinking& blinking = Make().GetBlinking();
    blinking.FillWindow(1.0f, 1.5f);  // 0.5 = 2 x 0.25: none
    EXPECT_TRUE(blinking.GetBlinks().empty());
    blinking.FillWindow(0.0f, 20.0f);
    const auto& blinks = blinking.GetBlinks();
    ASSERT_FALSE(blinks.empty());
    float previousEnd = 0.0f;
    for (const auto& blink : blinks) {
        EXPECT_GE(blink.time, previousEnd + blinking.minSpacing - 1e-5f);
        EXPECT_LE(blink.time, previousEnd + blinking.maxSpacing + 1e-5f);
        previousEnd = blink.time + 0.2f;
    }
    EXPECT_LE(previousEnd, 20.0f);
}

TEST_F(FaceAnimationTest, WithoutBlinkAnimationsNoBlinks) {
    FaceAnimation& face = Make();
    face.GetBlinking().FillWindow(0.0f, 50.0f);
    EXPECT_TRUE(face.GetBlinking().GetBlinks().empty());
}

TEST_F(FaceAnimationTest, EyeLooksFitTheirWindowWithExactGaps) {
    std::vector<std::string> eyes;
    for (int i = 0; i < 32; ++i) eyes.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(eyes, 0.25f);
    EyeMotion& eyesLayer = Make().GetEyeMotion();
    eyesLayer.minTimeBetweenLooks = eyesLayer.maxTimeBetweenLooks = 0.2f;
    // halfNeed = 2 x 0.25 + 0.5 + 0.2 = 1.2: a window of 1.2 gets no look.
    eyesLayer.PlanLooks(0.0f, 1.2f);
    EXPECT_TRUE(eyesLayer.GetMotions().empty());
    eyesLayer.PlanLooks(10.0f, 40.0f);
    const auto& looks = eyesLayer.GetMotions();
    ASSERT_GE(looks.size(), 3u);
    float back = 10.0f;
    for (const auto& look : looks) {
        EXPECT_NEAR(back + 0.2f, look.start, 1e-4f);
        EXPECT_FLOAT_EQ(0.25f, look.duration);
        const float hold = look.release - (look.start + look.duration);
        EXPECT_GE(hold, (look.size == EyeMotion::FULL ? 1.0f : 0.5f) - 1e-4f);
        EXPECT_LE(hold, (look.size == EyeMotion::FULL ? 5.0f : 3.0f) + 1e-4f);
        back = look.release + look.duration;
    }
    EXPECT_LE(back, 40.0f + 1e-4f);
}

// Planned and sampled every frame, the face still leaves the pose alone.
TEST_F(FaceAnimationTest, AffectLeavesTheExercisePoseUnchanged) {
    Mood5("normal", 1.0f);
    Faces({"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"}, 0.2f);
    trainertest::Build(disc, "wii/Animations/clip.mrw", trainergen::WaveXml(options, "clip", 2.0f));
    FaceAnimation& face = Make();
    ExerciseStep step;
    step.repetitions = 4;
    step.repetitionSeconds = 2.0f;
    step.duration = 8.0f;
    AnimationStub* stub = &step.animationStub;
    trainer->LoadExerciseAnimation(String("clip"), stub, false);
    trainer->Start();
    trainer->PlayExerciseStep(&step, 0.0f, step.duration);
    trainer->RegisterEndOfSequences();
    ASSERT_FALSE(face.GetMoodSequences().empty());
    AnimatedModel* model = trainer->GetModel();
    for (float t : {0.3f, 1.7f, 4.2f}) {
        trainer->SetClock(t, 0, false);
        trainer->Update(0.0f);
        EXPECT_GE(face.GetCurrentAnimation(), 0) << t;
        LocalPose exercise(model->GetModel().GetBoneCount());
        model->SampleAnimations(exercise);
        for (u32 b = 0; b < model->GetModel().GetBoneCount(); ++b) {
            Transformation withFace, without;
            model->GetLocalPose()->GetBoneTransformation(b, withFace);
            exercise.GetBoneTransformation(b, without);
            EXPECT_EQ(without.GetMatrix(), withFace.GetMatrix()) << t << " bone " << b;
        }
    }
    EXPECT_FALSE(FaceAnimation::FACE_ANIMATION);
    EXPECT_FALSE(FaceAnimation::EYE_MOTION);
    EXPECT_FALSE(FaceAnimation::BLINKING);
    trainer->Stop();
}

}  // namespace
