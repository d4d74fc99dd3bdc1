// The trainer's face layers on a generated trainer with generated face
// animations, under a seeded random generator: file names, the mood
// sequences and their plans, blinks, eye looks, and the pose left alone.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/math/Math.h"
#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/Serializer.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/LocalPose.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderEngine.h"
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
    EXPECT_EQ(29, EyeMotion::GetAnimIdx(EyeMotion::POSE, EyeMotion::FULL, EyeMotion::EYES_DOWN_LEFT));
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
    // A transition plays once: base-expression loops never grow its entry.
    EXPECT_EQ(1, sequences[1].animsToPlay.front().loops);
    EXPECT_EQ(1, sequences[2].animsToPlay.front().loops);
}

// Without the transition file the change of mood starts straight with the
// new mood's own animations, and the plan still fills its sequence.
TEST_F(FaceAnimationTest, AMissingMoodTransitionIsSkipped) {
    Mood5("normal", 1.0f);
    Mood5("intense", 1.0f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 4.0f);
    face.RegisterMoodDuration(Mood::MOOD_INTENSE, 6.0f);
    face.RegisterEndOfSequences();
    const auto& sequences = face.GetMoodSequences();
    ASSERT_EQ(2u, sequences.size());
    const auto& list = sequences[1].animsToPlay;
    ASSERT_FALSE(list.empty());
    float planned = 0.0f;
    for (const auto& entry : list) {
        EXPECT_LT(entry.index, 15) << "no transition entry";
        planned += float(entry.loops);  // every animation here lasts 1 s
    }
    EXPECT_EQ(FaceAnimation::GetAnimIdx(Mood::MOOD_INTENSE, FaceAnimation::POSE_01), list.back().index);
    EXPECT_GE(planned, 6.0f);
}

// A run of the base expression right after a mood's transition is an entry
// of its own. The merge rule read word for word ("when count > 0 and the list
// is not empty, the last entry's loops grow by 1") would, for any starting
// count above 0 (999 draws in 1000 here), grow the transition instead: it
// would play 6 times back to back (3 s) where 5 s of base expression are
// accounted, leaving the plan 2 s short of its sequence, so the face would
// freeze before the next mood. The plan below keeps the time it accounts.
TEST_F(FaceAnimationTest, ABaseExpressionRunAfterATransitionIsItsOwnEntry) {
    Mood5("normal", 1.0f);
    Mood5("intense", 1.0f);
    Faces({"tt_face_normal_to_intense.mrw"}, 0.5f);
    FaceAnimation& face = Make();
    face.minLoopsBetweenIdles = 1000;  // no idle within six loops
    face.maxLoopsBetweenIdles = 1000;
    face.Clear();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 4.0f);
    face.RegisterMoodDuration(Mood::MOOD_INTENSE, 6.0f);
    face.RegisterEndOfSequences();
    ASSERT_EQ(2u, face.GetMoodSequences().size());
    const auto& list = face.GetMoodSequences()[1].animsToPlay;
    // R = 6 - 0.5 = 5.5; five base loops take it to 0.5 (not above Dmax = 1);
    // no final idle fits; the pose fills the rest with int(0.5 / 1) + 1 loops.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(FaceAnimation::GetTransitionIdx(0, 1), list[0].index);
    EXPECT_EQ(1, list[0].loops);
    EXPECT_EQ(FaceAnimation::GetAnimIdx(Mood::MOOD_INTENSE, FaceAnimation::ANIM_01), list[1].index);
    EXPECT_EQ(5, list[1].loops);
    EXPECT_EQ(FaceAnimation::GetAnimIdx(Mood::MOOD_INTENSE, FaceAnimation::POSE_01), list[2].index);
    EXPECT_EQ(1, list[2].loops);
    float planned = 0.0f;
    for (const auto& entry : list) planned += (entry.index >= 15 ? 0.5f : 1.0f) * float(entry.loops);
    EXPECT_FLOAT_EQ(6.5f, planned);  // the sequence's 6 s, and the pose's rest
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

// The animation of one mood and type, of one eye look: each is the stub
// loaded from its own file, and null where no file was there.
TEST_F(FaceAnimationTest, GetDataGivesTheAnimationOfItsFileOrNull) {
    Mood5("intense", 1.0f);
    Faces({"tt_face_pose_eyesDownLeftFull.mrw"}, 0.5f);
    FaceAnimation& face = Make();
    LayeredAnimationManager* whole = &face;
    EXPECT_NE(nullptr, whole);
    for (int type = FaceAnimation::IDLE_01; type < FaceAnimation::ANIM_TYPE_COUNT; ++type) {
        const AnimationData* data = face.GetData(Mood::MOOD_INTENSE, type);
        ASSERT_NE(nullptr, data) << type;
        EXPECT_EQ(face.GetAnimation(FaceAnimation::GetAnimIdx(Mood::MOOD_INTENSE, type)), data) << type;
        EXPECT_NEAR(1.0f, data->GetDuration(), 1e-4f) << type;
        EXPECT_EQ(nullptr, face.GetData(Mood::MOOD_NORMAL, type)) << type;
        EXPECT_EQ(nullptr, face.GetData(Mood::MOOD_RELAXED, type)) << type;
    }
    const EyeMotion& eyes = face.GetEyeMotion();
    const AnimationData* look = eyes.GetData(EyeMotion::POSE, EyeMotion::FULL, EyeMotion::EYES_DOWN_LEFT);
    ASSERT_NE(nullptr, look);
    EXPECT_NEAR(0.5f, look->GetDuration(), 1e-4f);
    EXPECT_EQ(nullptr, eyes.GetData(EyeMotion::ANIM, EyeMotion::FULL, EyeMotion::EYES_DOWN_LEFT));
    EXPECT_EQ(nullptr, eyes.GetData(EyeMotion::POSE, EyeMotion::HALF, EyeMotion::EYES_DOWN_LEFT));
    EXPECT_EQ(nullptr, eyes.GetData(EyeMotion::POSE, EyeMotion::FULL, EyeMotion::EYES_DOWN));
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

// The blink in progress plays on the layer's own pose at its own clock (the
// face clock less the blink's start); before a blink begins and after it is
// over nothing plays. The blinks' lengths differ, so each is over by its own.
TEST_F(FaceAnimationTest, TheBlinkInProgressPlaysFromItsStart) {
    Faces({"tt_face_anim_blinkFull.mrw"}, 0.2f);
    Faces({"tt_face_anim_blinkHalf.mrw"}, 0.4f);
    Blinking& blinking = Make().GetBlinking();
    blinking.Clear();
    blinking.FillWindow(0.0f, 40.0f);
    const auto& blinks = blinking.GetBlinks();
    const Blinking::BlinkTypeAndTime* full = nullptr;
    const Blinking::BlinkTypeAndTime* half = nullptr;
    for (const auto& blink : blinks) {
        if (blink.type == Blinking::FULL && full == nullptr) full = &blink;
        if (blink.type == Blinking::HALF && half == nullptr) half = &blink;
    }
    ASSERT_NE(nullptr, full);
    ASSERT_NE(nullptr, half);
    const s32 arm = blinking.GetModelData().FindBoneIndex("upperarm_R");
    ASSERT_GE(arm, 0);
    auto at = [&](float t) {
        blinking.SetClock(t);
        blinking.Update(0.0f);
    };
    // The wave turns the upper arm about z: -40 degrees at the start and the
    // middle, -70 at a quarter and three quarters of its length.
    auto armTurn = [&] {
        Transformation t;
        blinking.GetPose()->GetBoneTransformation(u32(arm), t);
        return t.GetRotation().z;
    };
    const float at40 = std::sin(-40.0f * 3.14159265f / 360.0f);
    const float at70 = std::sin(-70.0f * 3.14159265f / 360.0f);
    struct row {
        float T;
        int Current;
        float Z;
    };
    const row rows[] = {
        {full->time + 0.05f, Blinking::FULL, at70}, {full->time + 0.1f, Blinking::FULL, at40},
        {full->time + 0.15f, Blinking::FULL, at70}, {half->time + 0.1f, Blinking::HALF, at70},
        {half->time + 0.2f, Blinking::HALF, at40},  {half->time + 0.3f, Blinking::HALF, at70},
    };
    for (const row& r : rows) {
        at(r.T);
        EXPECT_EQ(r.Current, blinking.GetCurrentAnimation()) << r.T;
        EXPECT_NEAR(r.Z, armTurn(), 2e-3f) << r.T;
    }
    for (const auto* blink : {full, half}) {
        at(blink->time);  // not begun
        EXPECT_EQ(-1, blinking.GetCurrentAnimation()) << blink->time;
        at(blink->time + (blink->type == Blinking::FULL ? 0.21f : 0.41f));  // over, the next not begun
        EXPECT_EQ(-1, blinking.GetCurrentAnimation()) << blink->time;
    }
    at(half->time + 0.3f);
    EXPECT_EQ(Blinking::HALF, blinking.GetCurrentAnimation()) << "played again after a stop";
}

TEST_F(FaceAnimationTest, WithoutBlinkAnimationsNoBlinks) {
    FaceAnimation& face = Make();
    face.GetBlinking().FillWindow(0.0f, 50.0f);
    EXPECT_TRUE(face.GetBlinking().GetBlinks().empty());
}

// With one blink file and a bias that only ever draws the other kind, the
// blinks are of the kind there is and filling the window ends.
TEST_F(FaceAnimationTest, ABiasTowardsTheMissingBlinkTakesTheOneThere) {
    struct row {
        const char* File;
        int Kind;
        float Bias;
    };
    const row rows[] = {
        {"tt_face_anim_blinkHalf.mrw", Blinking::HALF, 1.0f},
        {"tt_face_anim_blinkHalf.mrw", Blinking::HALF, 3.0f},
        {"tt_face_anim_blinkFull.mrw", Blinking::FULL, 0.0f},
        {"tt_face_anim_blinkFull.mrw", Blinking::FULL, -1.0f},
        {"tt_face_anim_blinkFull.mrw", Blinking::FULL, std::nanf("")},
    };
    const std::filesystem::path folder = disc / "wii/Characters/tt_trainer/FaceAnimations";
    for (const row& r : rows) {
        std::filesystem::remove(folder / "tt_face_anim_blinkFull.mrw");
        std::filesystem::remove(folder / "tt_face_anim_blinkHalf.mrw");
        Faces({r.File}, 0.2f);
        Blinking& blinking = Make().GetBlinking();
        blinking.fullToHalfBias = r.Bias;
        blinking.FillWindow(0.0f, 20.0f);
        ASSERT_FALSE(blinking.GetBlinks().empty()) << r.File << " " << r.Bias;
        for (const auto& blink : blinking.GetBlinks()) EXPECT_EQ(r.Kind, blink.type) << r.File << " " << r.Bias;
    }
}

// A mood sequence so long that float seconds no longer shorten it by a loop:
// planning ends with the closing pose covering the rest (its loop count
// kept in range), a face clock deep inside that pose still finds its place,
// and a blink window that far out ends too.
TEST_F(FaceAnimationTest, ASequenceTooLongForFloatSecondsStillPlansAndPlays) {
    Mood5("normal", 1.0f);
    Faces({"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"}, 0.2f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 1e12f);
    face.RegisterEndOfSequences();
    ASSERT_EQ(1u, face.GetMoodSequences().size());
    const auto& list = face.GetMoodSequences()[0].animsToPlay;
    ASSERT_FALSE(list.empty());
    EXPECT_LE(list.size(), 4u);
    const int pose = FaceAnimation::GetAnimIdx(0, FaceAnimation::POSE_01);
    EXPECT_EQ(pose, list.back().index);
    EXPECT_EQ(INT_MAX, list.back().loops);
    face.SetClock(1e9f + 0.25f);
    face.Update(0.0f);
    EXPECT_EQ(pose, face.GetCurrentAnimation());
    Blinking& blinking = face.GetBlinking();
    blinking.Clear();
    blinking.FillWindow(1e9f, 2e9f);
    EXPECT_LE(blinking.GetBlinks().size(), 1u);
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

// The face's settings cast file, "[WO_CHAR]/tt_trainer/tt_trainer_Facial_animation.xml",
// with one value per key.
void WriteFaceSettings(const std::filesystem::path& disc, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string xml = R"(<Casts><Section id="Cast"><Section id="Cast_0">
        <V id="Name" val="tt_trainer_Facial_animation"/><V id="CastType" val="0"/>
        <Section id="Cast"><Section id="Member_0">
        <V id="Name" val="tt_trainer_Facial_animation"/><V id="Type" val="FaceAnimation"/><V id="MemberType" val="0"/>
        <Section id="Object">)";
    for (const auto& [key, value] : values) xml += "<V id=\"" + key + "\" val=\"" + value + "\"/>";
    xml += "</Section></Section></Section></Section></Section></Casts>";
    tooltest::Spit(disc / "wii/Characters/tt_trainer/tt_trainer_Facial_animation.xml", xml);
}

// Notes the names of the values a writing serializer is shown, in order.
class FaceKeyRecorder : public Serializer {
public:
    FaceKeyRecorder() : Serializer(FROM_OBJECT, 0) {}
    void SectionBegin(const char*) override {}
    bool SectionEnd() override { return true; }
    bool Note(const char* name) {
        names.emplace_back(name);
        return true;
    }
    bool Update(const char* n, char*&, unsigned long*) override { return Note(n); }
    bool Update(const char* n, bool*) override { return Note(n); }
    bool Update(const char* n, unsigned char*) override { return Note(n); }
    bool Update(const char* n, signed char*) override { return Note(n); }
    bool Update(const char* n, unsigned short*) override { return Note(n); }
    bool Update(const char* n, short*) override { return Note(n); }
    bool Update(const char* n, unsigned int*) override { return Note(n); }
    bool Update(const char* n, int*) override { return Note(n); }
    bool Update(const char* n, float*) override { return Note(n); }
    bool Update(const char* n, String*) override { return Note(n); }
    bool Update(const char* n, Vector2*) override { return Note(n); }
    bool Update(const char* n, Vector3*) override { return Note(n); }
    bool Update(const char* n, Vector4*) override { return Note(n); }
    bool Update(const char* n, IVector2*) override { return Note(n); }
    bool Update(const char* n, IVector3*) override { return Note(n); }
    bool Update(const char* n, IVector4*) override { return Note(n); }
    bool Update(const char* n, Quaternion*) override { return Note(n); }
    bool Update(const char* n, Color*) override { return Note(n); }
    bool Update(const char* n, FRect*) override { return Note(n); }
    bool Update(const char* n, IRect*) override { return Note(n); }
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}

    std::vector<std::string> names;
};

// The settings cast is loaded when the face initialises: every key lands in
// its own field, and the keys go in their fixed order (face, eyes, blinks).
TEST_F(FaceAnimationTest, TheSettingsFileSetsEveryKeyInItsOrder) {
    struct row {
        const char* Key;
        const char* Text;
        float Want;
        float (*Read)(FaceAnimation&);
    };
    const row rows[] = {
        {"Face - min loops between idles", "2", 2, [](FaceAnimation& f) { return float(f.minLoopsBetweenIdles); }},
        {"Face - max loops between idles", "4", 4, [](FaceAnimation& f) { return float(f.maxLoopsBetweenIdles); }},
        {"Face - idle 1 to idle 2 bias", "0.25", 0.25f, [](FaceAnimation& f) { return f.idle1ToIdle2Bias; }},
        {"Eye motion - min hold half look time", "0.6", 0.6f, [](FaceAnimation& f) { return f.GetEyeMotion().minHoldHalf; }},
        {"Eye motion - max hold half look time", "3.5", 3.5f, [](FaceAnimation& f) { return f.GetEyeMotion().maxHoldHalf; }},
        {"Eye motion - min hold full look time", "1.25", 1.25f, [](FaceAnimation& f) { return f.GetEyeMotion().minHoldFull; }},
        {"Eye motion - max hold full look time", "5.5", 5.5f, [](FaceAnimation& f) { return f.GetEyeMotion().maxHoldFull; }},
        {"Eye motion - min time between looks", "0.15", 0.15f,
         [](FaceAnimation& f) { return f.GetEyeMotion().minTimeBetweenLooks; }},
        {"Eye motion - max time between looks", "0.35", 0.35f,
         [](FaceAnimation& f) { return f.GetEyeMotion().maxTimeBetweenLooks; }},
        {"Eye motion - full to half bias", "0.75", 0.75f, [](FaceAnimation& f) { return f.GetEyeMotion().fullToHalfBias; }},
        {"Eye motion - look at camera", "0", 0, [](FaceAnimation& f) { return f.GetEyeMotion().lookAtCamera ? 1.0f : 0.0f; }},
        {"Eye motion - min looks between look at camera", "2", 2,
         [](FaceAnimation& f) { return float(f.GetEyeMotion().minLooksBetweenCamera); }},
        {"Eye motion - max looks between look at camera", "3", 3,
         [](FaceAnimation& f) { return float(f.GetEyeMotion().maxLooksBetweenCamera); }},
        {"Eye motion - min look at camera pitch", "6", 6, [](FaceAnimation& f) { return f.GetEyeMotion().minCameraPitch; }},
        {"Eye motion - min look at camera yaw", "7", 7, [](FaceAnimation& f) { return f.GetEyeMotion().minCameraYaw; }},
        {"Eye motion - max look at camera yaw", "26", 26, [](FaceAnimation& f) { return f.GetEyeMotion().maxCameraYaw; }},
        {"Eye motion - max look at camera dist", "1500", 1500,
         [](FaceAnimation& f) { return f.GetEyeMotion().maxCameraDistance; }},
        {"Eye motion - lower lid offset", "-4", -4, [](FaceAnimation& f) { return f.GetEyeMotion().lowerLidOffset; }},
        {"Eye motion - upper lid offset", "3", 3, [](FaceAnimation& f) { return f.GetEyeMotion().upperLidOffset; }},
        {"Blinks - min spacing", "0.3", 0.3f, [](FaceAnimation& f) { return f.GetBlinking().minSpacing; }},
        {"Blinks - max spacing", "1.5", 1.5f, [](FaceAnimation& f) { return f.GetBlinking().maxSpacing; }},
        {"Blinks - full to half bias", "0.6", 0.6f, [](FaceAnimation& f) { return f.GetBlinking().fullToHalfBias; }},
    };
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> keys;
    for (const row& r : rows) {
        values.emplace_back(r.Key, r.Text);
        keys.emplace_back(r.Key);
    }
    WriteFaceSettings(disc, values);
    FaceAnimation& face = Make();
    for (const row& r : rows) EXPECT_FLOAT_EQ(r.Want, r.Read(face)) << r.Key;
    FaceKeyRecorder recorder;
    face.Serialize(&recorder);
    EXPECT_EQ(keys, recorder.names);
}

// Loading the settings again plans the registered sequences again by them:
// equal loop bounds of 2 put an idle after every two base loops, and equal
// blink spacings put each blink exactly that far after the last one's end.
TEST_F(FaceAnimationTest, LoadingTheSettingsPlansTheSequencesAgain) {
    Mood5("normal", 1.0f);
    Faces({"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"}, 0.2f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 30.0f);
    face.RegisterEndOfSequences();
    ASSERT_FALSE(face.GetMoodSequences()[0].animsToPlay.empty());
    WriteFaceSettings(disc, {{"Face - min loops between idles", "2"},
                             {"Face - max loops between idles", "2"},
                             {"Blinks - min spacing", "0.5"},
                             {"Blinks - max spacing", "0.5"}});
    ASSERT_TRUE(CastManager::Instance()->GetCastTree()->Load(String("tt_trainer_Facial_animation")));
    ASSERT_EQ(2, face.minLoopsBetweenIdles);
    ASSERT_EQ(1u, face.GetMoodSequences().size());
    const auto& list = face.GetMoodSequences()[0].animsToPlay;
    const int base = FaceAnimation::GetAnimIdx(0, FaceAnimation::ANIM_01);
    bool seenIdle = false;
    for (size_t k = 0; k + 1 < list.size(); ++k) {
        if (list[k].index % 5 >= FaceAnimation::ANIM_01) continue;
        if (seenIdle) {
            EXPECT_EQ(base, list[k - 1].index) << k;
            EXPECT_EQ(2, list[k - 1].loops) << k;
        }
        seenIdle = true;
    }
    EXPECT_TRUE(seenIdle);
    const auto& blinks = face.GetBlinking().GetBlinks();
    ASSERT_GE(blinks.size(), 2u);
    for (size_t k = 1; k < blinks.size(); ++k) {
        const float end = blinks[k - 1].time + 0.2f;
        if (blinks[k].time < end + 1.0f) {
            EXPECT_NEAR(end + 0.5f, blinks[k].time, 1e-4f) << k;  // same window
        }
    }
}

// "Face - max loops between idles" sizes a table of one chance a loop: it is
// kept at 1024 at most, and the minimum within the maximum.
TEST_F(FaceAnimationTest, AHugeMaximumOfLoopsBetweenIdlesIsKeptInRange) {
    struct row {
        const char *Min, *Max;
        int WantMin, WantMax;
    };
    const row rows[] = {
        {"1", "1024", 1, 1024},
        {"1", "100000000", 1, 1024},
        {"5000", "100000000", 1024, 1024},
    };
    Mood5("normal", 1.0f);
    for (const row& r : rows) {
        WriteFaceSettings(disc, {{"Face - min loops between idles", r.Min}, {"Face - max loops between idles", r.Max}});
        FaceAnimation& face = Make();
        EXPECT_EQ(r.WantMin, face.minLoopsBetweenIdles) << r.Max;
        EXPECT_EQ(r.WantMax, face.maxLoopsBetweenIdles) << r.Max;
        face.RegisterMoodDuration(Mood::MOOD_NORMAL, 30.0f);
        face.RegisterEndOfSequences();
        EXPECT_FALSE(face.GetMoodSequences()[0].animsToPlay.empty()) << r.Max;
    }
}

// Animations shorter than three frames count as missing: a ten-minute
// sequence with 10 ms face, blink and eye animations plans nothing.
TEST_F(FaceAnimationTest, AnimationsShorterThanThreeFramesCountAsMissing) {
    Mood5("normal", 0.01f);
    std::vector<std::string> names = {"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"};
    for (int i = 0; i < 32; ++i) names.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(names, 0.01f);
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 600.0f);
    face.RegisterEndOfSequences();
    ASSERT_EQ(1u, face.GetMoodSequences().size());
    EXPECT_EQ(0u, face.GetMoodSequences()[0].animsToPlay.size());
    EXPECT_EQ(0u, face.GetBlinking().GetBlinks().size());
    EXPECT_EQ(0u, face.GetEyeMotion().GetMotions().size());
    EXPECT_EQ(nullptr, face.GetData(0, FaceAnimation::IDLE_01));
}

// Short animations just long enough to count, no spacing between blinks and
// looks and a two-hour sequence: no layer plans more than its most entries.
TEST_F(FaceAnimationTest, ALongSequenceOfShortAnimationsPlansNoMoreThanTheMostEntries) {
    Mood5("normal", 0.06f);
    std::vector<std::string> names = {"tt_face_anim_blinkFull.mrw", "tt_face_anim_blinkHalf.mrw"};
    for (int i = 0; i < 32; ++i) names.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(names, 0.06f);
    WriteFaceSettings(disc, {{"Face - min loops between idles", "0"},
                             {"Face - max loops between idles", "1"},
                             {"Eye motion - min hold half look time", "0"},
                             {"Eye motion - max hold half look time", "0"},
                             {"Eye motion - min hold full look time", "0"},
                             {"Eye motion - max hold full look time", "0"},
                             {"Eye motion - min time between looks", "0"},
                             {"Eye motion - max time between looks", "0"},
                             {"Blinks - min spacing", "0"},
                             {"Blinks - max spacing", "0"}});
    FaceAnimation& face = Make();
    face.RegisterMoodDuration(Mood::MOOD_NORMAL, 7200.0f);
    face.RegisterMoodDuration(Mood::MOOD_INTENSE, 10.0f);  // no intense face: joins the normal sequence
    face.RegisterEndOfSequences();
    size_t entries = 0;
    for (const auto& sequence : face.GetMoodSequences()) entries += sequence.animsToPlay.size();
    EXPECT_GT(entries, 1000u);
    EXPECT_LE(entries, SimpleLayeredAnimationManager::kMaxPlanEntries);
    const auto& list = face.GetMoodSequences().back().animsToPlay;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(FaceAnimation::GetAnimIdx(0, FaceAnimation::POSE_01), list.back().index);
    EXPECT_GT(list.back().loops, 1000);  // the closing pose covers what is left
    EXPECT_GT(face.GetBlinking().GetBlinks().size(), 1000u);
    EXPECT_LE(face.GetBlinking().GetBlinks().size(), SimpleLayeredAnimationManager::kMaxPlanEntries);
    EXPECT_GT(face.GetEyeMotion().GetMotions().size(), 1000u);
    EXPECT_LE(face.GetEyeMotion().GetMotions().size(), SimpleLayeredAnimationManager::kMaxPlanEntries);
}

// Negative or non-finite eye times read as 0, each maximum no less than its
// minimum, the camera look counts within 0 .. 2^20: every look then moves
// the plan on by its two moves at least.
TEST_F(FaceAnimationTest, NegativeOrNonFiniteEyeSettingsAreKeptInRange) {
    struct row {
        const char* Key;
        const char* Text;
        float Want;
        float (*Read)(EyeMotion&);
    };
    const row rows[] = {
        {"Eye motion - min hold half look time", "-1", 0, [](EyeMotion& e) { return e.minHoldHalf; }},
        {"Eye motion - max hold half look time", "-2", 0, [](EyeMotion& e) { return e.maxHoldHalf; }},
        {"Eye motion - min hold full look time", "nan", 0, [](EyeMotion& e) { return e.minHoldFull; }},
        {"Eye motion - max hold full look time", "inf", 0, [](EyeMotion& e) { return e.maxHoldFull; }},
        {"Eye motion - min time between looks", "-0.4999", 0, [](EyeMotion& e) { return e.minTimeBetweenLooks; }},
        {"Eye motion - max time between looks", "-inf", 0, [](EyeMotion& e) { return e.maxTimeBetweenLooks; }},
        {"Eye motion - min looks between look at camera", "-5", 0,
         [](EyeMotion& e) { return float(e.minLooksBetweenCamera); }},
        {"Eye motion - max looks between look at camera", "2147483647", float(1 << 20),
         [](EyeMotion& e) { return float(e.maxLooksBetweenCamera); }},
    };
    std::vector<std::string> eyes;
    for (int i = 0; i < 32; ++i) eyes.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(eyes, 0.25f);
    std::vector<std::pair<std::string, std::string>> values;
    for (const row& r : rows) values.emplace_back(r.Key, r.Text);
    WriteFaceSettings(disc, values);
    EyeMotion& eyesLayer = Make().GetEyeMotion();
    bool inRange = true;
    for (const row& r : rows) {
        EXPECT_EQ(r.Want, r.Read(eyesLayer)) << r.Key;
        inRange = inRange && r.Want == r.Read(eyesLayer);
    }
    ASSERT_TRUE(inRange) << "planning with these settings would not end";
    eyesLayer.Clear();
    eyesLayer.PlanLooks(0.0f, 600.0f);
    const auto& looks = eyesLayer.GetMotions();
    EXPECT_GT(looks.size(), 100u);
    EXPECT_LE(looks.size(), 1200u);
    float back = 0.0f;
    for (const auto& look : looks) {
        EXPECT_GE(look.start, back);
        back = look.release + look.duration;
    }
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

TEST(EyeLookRotationTest, ThirdColumnIsTheDirectionAndUpStaysNearY) {
    struct row {
        Vector3 V;
        Matrix3 Look;
    };
    const row rows[] = {
        {Vector3(0.0f, 0.0f, 2.0f), Matrix3()},
        // Along Y: up is taken from the Z axis instead (side = Z x v).
        {Vector3(0.0f, 1.0f, 0.0f), Matrix3(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f)},
        {Vector3(0.0f, -3.0f, 0.0f), Matrix3(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f)},
        {Vector3(1.0f, 0.0f, 0.0f), Matrix3(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f)},
    };
    for (const row& r : rows) {
        Matrix3 look = Matrix3::ZERO;
        ASSERT_TRUE(EyeMotion::LookRotation(r.V, look)) << r.V.x << " " << r.V.y << " " << r.V.z;
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.Look.m[k], look.m[k], 1e-6f) << r.V.y << " element " << k;
    }
    Matrix3 look;
    EXPECT_FALSE(EyeMotion::LookRotation(Vector3(0.0f, 0.0f, 0.0f), look));
    EXPECT_FALSE(EyeMotion::LookRotation(Vector3(0.0f, 5e-4f, 0.0f), look));
}

// Yaw and pitch of v in the left eye's frame: yaw = atan2(x, z), pitch = asin(-y).
Vector3 EyeDirection(float yawDegrees, float pitchDegrees) {
    const float yaw = yawDegrees * Math::PI / 180.0f, pitch = pitchDegrees * Math::PI / 180.0f;
    return Vector3(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
}

EyeMotion::LookCache EvenLids(float upper, float lower) {
    EyeMotion::LookCache cache;
    for (int s = 0; s < 2; ++s) {
        for (int d = 0; d < EyeMotion::kDirections; ++d) {
            cache.present[s][d] = true;
            cache.upperLidPitch[s][d] = upper;
            cache.lowerLidPitch[s][d] = lower;
            cache.eyeYaw[s][d] = 0.1f * float(d) + 0.05f * float(s);
        }
    }
    cache.maxUpperLidPitch = upper;
    cache.minLowerLidPitch = lower;
    return cache;
}

TEST_F(FaceAnimationTest, CameraLookBoundsOnYawPitchAndLids) {
    EyeMotion& eyes = Make().GetEyeMotion();
    // Lids at +-10 degrees, offsets +5 / -5: the eye may pitch within +-15.
    const float lid = 10.0f * Math::PI / 180.0f;
    struct row {
        float Yaw, Pitch;  // degrees, of the camera in the eye's frame
        float RelativeYaw;  // degrees, of the eye as last sampled
        bool Fits;
    };
    const row rows[] = {
        {0.0f, 0.0f, 0.0f, false},     // straight ahead: too small a move
        {4.0f, -4.0f, 0.0f, false},    // both below the minimum
        {30.0f, 0.0f, 0.0f, false},    // wider than the maximum yaw
        {-30.0f, 0.0f, 0.0f, false},
        {15.0f, 0.0f, 0.0f, true},
        {-24.0f, 0.0f, 0.0f, true},
        {0.0f, 7.0f, 0.0f, true},      // pitch alone is enough
        {0.0f, 14.0f, 0.0f, true},
        {0.0f, 16.0f, 0.0f, false},    // above the upper lid
        {0.0f, -16.0f, 0.0f, false},   // below the lower lid
        {15.0f, 0.0f, -15.0f, false},  // the eye already looks there
        {30.0f, 0.0f, -15.0f, true},   // 15 degrees more from where it is
    };
    for (const row& r : rows) {
        Matrix3 look, relative;
        ASSERT_TRUE(EyeMotion::LookRotation(EyeDirection(r.Yaw, r.Pitch), look));
        relative.FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), r.RelativeYaw * Math::PI / 180.0f);
        eyes.SetEyeRelative(relative);
        float yaw = 0.0f, pitch = 0.0f;
        EXPECT_EQ(r.Fits, eyes.WithinCameraBounds(look, lid, -lid, yaw, pitch)) << r.Yaw << " " << r.Pitch;
        EXPECT_NEAR((r.Yaw + r.RelativeYaw) * Math::PI / 180.0f, yaw, 1e-4f) << r.Yaw << " " << r.Pitch;
        EXPECT_NEAR(r.Pitch * Math::PI / 180.0f, pitch, 1e-4f) << r.Yaw << " " << r.Pitch;
    }
}

TEST_F(FaceAnimationTest, BestCameraLookIsTheFirstNearestPresentLookWithinItsLids) {
    EyeMotion& eyes = Make().GetEyeMotion();
    eyes.upperLidOffset = eyes.lowerLidOffset = 0.0f;
    // Lids +-0.3: score = |pitch - 0.6| + |yaw - eyeYaw|, eyeYaw = 0.1 d + 0.05 size.
    EyeMotion::LookCache cache = EvenLids(0.3f, -0.3f);
    int size = -1, direction = -1;
    ASSERT_TRUE(eyes.ChooseCameraLook(cache, 0.22f, 0.0f, size, direction));
    EXPECT_EQ(0, size);
    EXPECT_EQ(2, direction);
    // Missing held poses are not chosen: the full look at 0.25 is next.
    cache.present[0][2] = false;
    ASSERT_TRUE(eyes.ChooseCameraLook(cache, 0.22f, 0.0f, size, direction));
    EXPECT_EQ(1, size);
    EXPECT_EQ(2, direction);
    // A look whose lids the pitch leaves is skipped.
    cache.upperLidPitch[1][2] = -0.1f;
    ASSERT_TRUE(eyes.ChooseCameraLook(cache, 0.22f, 0.0f, size, direction));
    EXPECT_EQ(1, size);
    EXPECT_EQ(1, direction);  // 0.07, before 0.08 (size 0, direction 3)
    // Equal scores: the first in size, direction order wins.
    cache.eyeYaw[1][0] = cache.eyeYaw[0][1] = 0.5f;
    ASSERT_TRUE(eyes.ChooseCameraLook(cache, 0.5f, 0.0f, size, direction));
    EXPECT_EQ(0, size);
    EXPECT_EQ(1, direction);
    // Nothing present: no look.
    EXPECT_FALSE(eyes.ChooseCameraLook(EyeMotion::LookCache(), 0.22f, 0.0f, size, direction));
}

// The generated skeleton has no eye, lid or brow bones: the caches stay
// empty and no look is ever turned to the camera, camera or not.
TEST_F(FaceAnimationTest, WithoutFaceBonesNoCameraLook) {
    std::vector<std::string> eyes;
    for (int i = 0; i < 32; ++i) eyes.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(eyes, 0.25f);
    EyeMotion& layer = Make().GetEyeMotion();
    for (int s = 0; s < 2; ++s) {
        for (int d = 0; d < EyeMotion::kDirections; ++d) EXPECT_FALSE(layer.GetLookCache().present[s][d]);
    }
    int size = -1, direction = -1;
    EXPECT_FALSE(layer.CanLookAtCamera(size, direction));
    layer.PlanLooks(0.0f, 10.0f);
    ASSERT_FALSE(layer.GetMotions().empty());
    const EyeMotion::MotionSequence before = layer.GetMotions()[0];
    EXPECT_FALSE(layer.PrepareToLookAtCamera(0));
    EXPECT_FALSE(layer.PrepareToLookAtCamera(int(layer.GetMotions().size())));
    EXPECT_EQ(before.direction, layer.GetMotions()[0].direction);
    EXPECT_EQ(before.size, layer.GetMotions()[0].size);
}

// One seeded look played through its phases on the layer clock: the move
// fades in over 30% of its length, the held pose loops, the move plays back
// and fades out, and its end counts towards the next camera look.
TEST_F(FaceAnimationTest, LookPhasesPickAnimationAndWeightByTheClock) {
    std::vector<std::string> eyes;
    for (int i = 0; i < 32; ++i) eyes.push_back(EyeMotion::GetFileName(String("tt_"), i).c_str());
    Faces(eyes, 0.25f);
    EyeMotion& layer = Make().GetEyeMotion();
    layer.Clear();
    EXPECT_EQ(0, layer.GetLooksSinceCamera());  // 0 to max - 1 = 0
    layer.PlanLooks(0.0f, 10.0f);
    ASSERT_GE(layer.GetMotions().size(), 2u);
    const EyeMotion::MotionSequence first = layer.GetMotions()[0];
    const EyeMotion::MotionSequence second = layer.GetMotions()[1];
    ASSERT_GT(first.release - (first.start + first.duration), 0.5f - 1e-4f);
    auto at = [&](float t) {
        layer.SetClock(t);
        layer.Update(0.0f);
    };
    at(first.start - 0.05f);
    EXPECT_EQ(-1, layer.GetCurrentAnimation());
    struct row {
        float T;  // from the look's start, release or end
        EyeMotion::PoseOrAnim Kind;
        float Weight;
    };
    const float fade = 0.25f * 0.3f;
    const row rows[] = {
        {first.start + 0.05f, EyeMotion::ANIM, 0.05f / fade},
        {first.start + 0.2f, EyeMotion::ANIM, 1.0f},
        {first.start + 0.3f, EyeMotion::POSE, 1.0f},
        {first.release - 0.01f, EyeMotion::POSE, 1.0f},
        {first.release + 0.05f, EyeMotion::ANIM, 1.0f},          // local clock 0.2
        {first.release + 0.24f, EyeMotion::ANIM, 0.01f / fade},  // local clock 0.01
    };
    for (const row& r : rows) {
        at(r.T);
        const EyeMotion::MotionSequence& look = layer.GetMotions()[0];
        EXPECT_EQ(EyeMotion::GetAnimIdx(r.Kind, look.size, look.direction), layer.GetCurrentAnimation()) << r.T;
        EXPECT_NEAR(r.Weight, layer.GetLayerWeight(), 1e-3f) << r.T;
    }
    EXPECT_EQ(0, layer.GetLooksSinceCamera());
    at(first.release + first.duration + 0.01f);  // over: no animation
    EXPECT_EQ(-1, layer.GetCurrentAnimation());
    EXPECT_EQ(1, layer.GetLooksSinceCamera());
    EXPECT_TRUE(layer.IsCameraLookPending());  // min = max = 1
    // The next look starts moving; without face bones it is not turned.
    at(second.start + 0.01f);
    EXPECT_FALSE(layer.IsCameraLookPrepared());
    EXPECT_EQ(EyeMotion::GetAnimIdx(EyeMotion::ANIM, second.size, layer.GetMotions()[1].direction),
              layer.GetCurrentAnimation());
    at(second.release + second.duration + 0.01f);
    EXPECT_EQ(2, layer.GetLooksSinceCamera());
}

// A trainer whose head carries eyes, lids and brows (the face mask's bones)
// 1.77 units up and 0.1 forward: the eye centre is (0, 1.77, 0.1). Every
// held pose leaves the face at rest but the half look right, which turns
// the left eye 15 degrees about y.
class CameraLookTest : public FaceAnimationTest {
protected:
    static std::string WithFaceBones(std::string xml) {
        const char* const bones[][2] = {
            {"Sc_Lf_Eye_A_Jnt", "0.04 0.12 0.1"},         {"Sc_Rt_Eye_A_Jnt", "-0.04 0.12 0.1"},
            {"Sc_Lf_UpperEyelid_A_Jnt", "0.04 0.13 0.1"}, {"Sc_Lf_LowerEyelid_A_Jnt", "0.04 0.11 0.1"},
            {"Sc_Rt_UpperEyelid_A_Jnt", "-0.04 0.13 0.1"}, {"Sc_Rt_LowerEyelid_A_Jnt", "-0.04 0.11 0.1"},
            {"Sc_Lf_OuterBrow_A_Jnt", "0.06 0.15 0.1"},   {"Sc_Rt_OuterBrow_A_Jnt", "-0.06 0.15 0.1"},
            {"Sc_Lf_InnerBrow_A_Jnt", "0.02 0.15 0.1"},   {"Sc_Rt_InnerBrow_A_Jnt", "-0.02 0.15 0.1"},
        };
        std::string lines;
        for (const auto& b : bones) {
            lines += std::string("    <bone name=\"tt_") + b[0] + "\" parent=\"head\" position=\"" + b[1] + "\"/>\n";
        }
        xml.insert(xml.find("  </skeleton>"), lines);
        return xml;
    }
    void SetUp() override {
        FaceAnimationTest::SetUp();
        RenderEngine::Instance()->Init();
        const std::string folder = "wii/Characters/tt_trainer/";
        trainertest::Build(disc, folder + "tt_trainer_skeleton.mrw", WithFaceBones(trainergen::SkeletonXml(options)));
        trainertest::Build(disc, folder + "tt_trainer_body_mesh.mrw", WithFaceBones(trainergen::BodyMeshXml(options)));
        const std::string faces = folder + "FaceAnimations/";
        trainertest::Build(disc, faces + "rest.mrw", WithFaceBones(trainergen::WaveXml(options, "face", 0.25f)));
        // 15 degrees about y: (0, sin 7.5, 0, cos 7.5).
        std::string turned = WithFaceBones(trainergen::SkeletonXml(options));
        turned.replace(turned.rfind("</marrow>"), 9,
                       "  <animation name=\"face\" duration=\"0.25\" timestep=\"0.025\"><group name=\"tt_trainer\">"
                       "<track bone=\"tt_Sc_Lf_Eye_A_Jnt\">"
                       "<key time=\"0\" position=\"0.04 0.12 0.1\" orientation=\"0 0.130526 0 0.991445\"/>"
                       "<key time=\"0.25\" position=\"0.04 0.12 0.1\" orientation=\"0 0.130526 0 0.991445\"/>"
                       "</track></group></animation>\n</marrow>\n");
        trainertest::Build(disc, faces + "turned.mrw", turned);
        const int right = EyeMotion::GetAnimIdx(EyeMotion::POSE, EyeMotion::HALF, EyeMotion::EYES_RIGHT);
        for (int i = 0; i < 32; ++i) {
            std::filesystem::copy_file(disc / (faces + (i == right ? "turned.mrw" : "rest.mrw")),
                                       disc / (faces + EyeMotion::GetFileName(String("tt_"), i).c_str()),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    void TearDown() override {
        while (RenderEngine::Instance()->GetCameraDepth() > 0) RenderEngine::Instance()->PopCamera();
        RenderEngine::Instance()->Exit();
        FaceAnimationTest::TearDown();
    }
    // The trainer's world pose at rest and the layer planned from 0 to 20.
    EyeMotion& Ready() {
        EyeMotion& layer = Make().GetEyeMotion();
        trainer->Update(0.0f);
        return layer;
    }
    // A camera 3 units from the eye centre, the eyes seeing it at this yaw
    // and pitch (their frame looks along +z away from it).
    void PlaceCamera(float yawDegrees, float pitchDegrees) {
        camera.GetTransformation().SetTranslation(Vector3(0.0f, 1.77f, 0.1f) -
                                                  EyeDirection(yawDegrees, pitchDegrees) * 3.0f);
        if (RenderEngine::Instance()->GetCameraDepth() == 0) RenderEngine::Instance()->PushCamera(&camera);
    }

    Camera camera;
};

TEST_F(CameraLookTest, CachesComeFromTheHeldPoses) {
    const EyeMotion::LookCache& cache = Ready().GetLookCache();
    for (int s = 0; s < 2; ++s) {
        for (int d = 0; d < EyeMotion::kDirections; ++d) {
            EXPECT_TRUE(cache.present[s][d]) << s << " " << d;
            EXPECT_NEAR(s == 0 && d == 2 ? 15.0f * Math::PI / 180.0f : 0.0f, cache.eyeYaw[s][d], 1e-4f) << s << d;
            EXPECT_NEAR(0.0f, cache.upperLidPitch[s][d], 1e-5f);
            EXPECT_NEAR(0.0f, cache.lowerLidPitch[s][d], 1e-5f);
        }
    }
    EXPECT_NEAR(0.0f, cache.maxUpperLidPitch, 1e-5f);
    EXPECT_NEAR(0.0f, cache.minLowerLidPitch, 1e-5f);
}

TEST_F(CameraLookTest, CanLookAtCameraByWhereTheCameraIs) {
    EyeMotion& layer = Ready();
    int size = -1, direction = -1;
    EXPECT_FALSE(layer.CanLookAtCamera(size, direction));  // no camera
    struct row {
        float Yaw, Pitch;
        bool Can;
    };
    // The lids allow a pitch of +-5 degrees only (0 +- the offsets).
    for (const row& r : {row{0.0f, 0.0f, false}, row{30.0f, 0.0f, false}, row{15.0f, 0.0f, true},
                         row{15.0f, 8.0f, false}, row{15.0f, -8.0f, false}, row{-3.0f, 4.5f, false}}) {
        PlaceCamera(r.Yaw, r.Pitch);
        EXPECT_EQ(r.Can, layer.CanLookAtCamera(size, direction)) << r.Yaw << " " << r.Pitch;
        if (r.Can) {
            // The best look: the half look right, whose eye turns by just that.
            EXPECT_EQ(EyeMotion::HALF, size);
            EXPECT_EQ(2, direction);
        }
    }
}

// After one look ends the next is due for the camera: as it starts moving it
// takes the camera look, and while held at full weight Affect points both
// eyes at the camera (the rest rotation times the look rotation).
TEST_F(CameraLookTest, APendingCameraLookIsPreparedAndPointsTheEyes) {
    EyeMotion& layer = Ready();
    PlaceCamera(15.0f, 0.0f);
    layer.Clear();
    layer.PlanLooks(0.0f, 20.0f);
    ASSERT_GE(layer.GetMotions().size(), 2u);
    const EyeMotion::MotionSequence first = layer.GetMotions()[0];
    auto at = [&](float t) {
        layer.SetClock(t);
        layer.Update(0.0f);
    };
    at(first.start + 0.3f);
    EXPECT_FALSE(layer.IsCameraLookPrepared());
    const float between = first.release + first.duration + 0.02f;
    at(between);
    at(between);  // the eye as last sampled is at rest again
    ASSERT_TRUE(layer.IsCameraLookPending());
    const EyeMotion::MotionSequence second = layer.GetMotions()[1];
    at(second.start + 0.01f);
    ASSERT_TRUE(layer.IsCameraLookPrepared());
    EXPECT_EQ(EyeMotion::HALF, layer.GetMotions()[1].size);
    EXPECT_EQ(2, layer.GetMotions()[1].direction);
    EXPECT_FLOAT_EQ(second.start, layer.GetMotions()[1].start);
    EXPECT_FLOAT_EQ(second.release, layer.GetMotions()[1].release);
    at(second.start + 0.3f);  // held, weight 1
    ASSERT_FLOAT_EQ(1.0f, layer.GetLayerWeight());

    AnimatedModel* model = trainer->GetModel();
    LocalPose target(model->GetModel().GetBoneCount());
    model->SampleAnimations(target);
    layer.Affect(&target);
    const ModelData& data = model->GetModel();
    for (const char* eye : {"tt_Sc_Lf_Eye_A_Jnt", "tt_Sc_Rt_Eye_A_Jnt"}) {
        const s32 bone = data.FindBoneIndex(eye);
        ASSERT_GE(bone, 0) << eye;
        Transformation t;
        target.GetBoneTransformation(u32(bone), t);
        Matrix3 r;
        t.GetRotation().ToRotationMatrix(r);
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        r.ToEulerAnglesYXZ(yaw, pitch, roll);
        EXPECT_NEAR(15.0f * Math::PI / 180.0f, yaw, 1e-4f) << eye;
        EXPECT_NEAR(0.0f, pitch, 1e-4f) << eye;
        EXPECT_NEAR(eye[6] == 'L' ? 0.04f : -0.04f, t.GetTranslation().x, 1e-5f) << eye;
    }
    // The brows are at rest in the layer: the target's brows are kept.
    LocalPose exercise(data.GetBoneCount());
    model->SampleAnimations(exercise);
    const s32 brow = data.FindBoneIndex("tt_Sc_Lf_InnerBrow_A_Jnt");
    ASSERT_GE(brow, 0);
    Transformation after, before;
    target.GetBoneTransformation(u32(brow), after);
    exercise.GetBoneTransformation(u32(brow), before);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(before.GetMatrix().m[k], after.GetMatrix().m[k], 1e-5f) << k;
}

}  // namespace
