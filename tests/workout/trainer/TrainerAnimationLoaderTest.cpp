// The trainer's exercise animations on a generated trainer: speed re-fits,
// cross-fades, missing steps, the cache of packed files, and the decoded
// image two steps share through one file object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"
#include "platform/dvd/DVD.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/AnimationCacheEntry.h"
#include "workout/trainer/Trainer.h"

namespace {

constexpr const char* kName = "tt_trainer";

class TrainerAnimationLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = tooltest::WorkFolder("trainer_loader_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        files = std::make_unique<trainertest::GameFiles>();
        options.name = kName;
        options.textured = false;
        trainertest::WriteTrainer(disc, options);
    }
    void TearDown() override {
        if (trainer) trainer->Stop();  // as the workout does before deleting its steps
        steps.clear();
        trainer.reset();
        files.reset();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    // An animation of `duration` seconds under wii/Animations/FILE.
    void Animation(const std::string& file, float duration) {
        trainertest::Build(disc, "wii/Animations/" + file, trainergen::WaveXml(options, "wave", duration));
    }
    Trainer& Make() {
        trainer = std::make_unique<Trainer>(String(kName));
        CData::ClassInfo info;
        EXPECT_TRUE(trainer->Initialize(info));
        return *trainer;
    }
    TrainerAnimationLoader& Loader() { return trainer->GetAnimationLoader(); }
    // A step of `repetitions` x `seconds`, its animation loaded by name.
    ExerciseStep* Step(const char* animation, int repetitions, float seconds) {
        steps.push_back(std::make_unique<ExerciseStep>());
        ExerciseStep* step = steps.back().get();
        step->repetitions = repetitions;
        step->repetitionSeconds = seconds;
        step->duration = seconds * float(repetitions);
        AnimationStub* stub = &step->animationStub;
        trainer->LoadExerciseAnimation(String(animation), stub, false);
        return step;
    }
    // Registers the steps back to back from 0, as the workout does.
    void Register() {
        float start = 0.0f;
        for (auto& step : steps) {
            trainer->PlayExerciseStep(step.get(), -start, step->duration);
            start += step->duration;
        }
    }

    std::filesystem::path disc;
    std::unique_ptr<trainertest::GameFiles> files;
    trainergen::Options options;
    std::unique_ptr<Trainer> trainer;
    std::vector<std::unique_ptr<ExerciseStep>> steps;
};

TEST_F(TrainerAnimationLoaderTest, SpeedIsRefittedSoTheLastLoopEndsWithTheStep) {
    Animation("clip.mrwz", 2.5f);
    Make();
    // 8 repetitions of 1 s over a 2.5 s animation, then a second step.
    ExerciseStep* first = Step("clip", 8, 1.0f);
    Step("clip", 2, 1.0f);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    AnimationControl* control = Loader().GetCurrentControl();
    ASSERT_NE(nullptr, control);
    EXPECT_FLOAT_EQ(2.5f, first->speedFactor);
    EXPECT_FLOAT_EQ(2.5f, control->GetSpeed());
    EXPECT_EQ(8, control->GetLoopCount());
    EXPECT_FLOAT_EQ(1.0f, control->GetWeight());

    // Loop 2 at local clock 1.0 (E = 6, A = 14) 3 s in, 5 s before the next
    // step: 14 / 5.
    control->SetLocalClock(6.0f);
    trainer->Update(0.0f);
    ASSERT_EQ(2, control->GetLoopIndex());
    trainer->SetClock(3.0f, 0, false);
    EXPECT_NEAR(2.8f, control->GetSpeed(), 1e-5f);
    EXPECT_FLOAT_EQ(3.0f, trainer->GetModel()->clock);

    // Within 0.1 s of the next step (R = 0.05) the speed stays.
    trainer->SetClock(7.95f, 0, false);
    EXPECT_NEAR(2.8f, control->GetSpeed(), 1e-5f);
    // Within 0.1 s of the animation's end (loop 7 at 2.45: A = 0.05) too.
    control->SetSpeed(0.0f);
    control->SetLocalClock(14.95f);
    trainer->Update(0.0f);
    ASSERT_EQ(7, control->GetLoopIndex());
    control->SetSpeed(2.8f);
    trainer->SetClock(7.0f, 0, false);
    EXPECT_FLOAT_EQ(2.8f, control->GetSpeed());
}

TEST_F(TrainerAnimationLoaderTest, LastStepKeepsItsSpeedFactor) {
    Animation("clip.mrwz", 2.5f);
    Make();
    Step("clip", 1, 1.0f);
    ExerciseStep* last = Step("clip", 4, 1.0f);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    trainer->SetClock(1.0f, 1, true);
    AnimationControl* control = Loader().GetCurrentControl();
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(last, Loader().GetCurrentStep());
    control->SetLocalClock(1.0f);
    trainer->Update(0.0f);
    trainer->SetClock(4.9f, 1, false);
    EXPECT_FLOAT_EQ(2.5f, control->GetSpeed());
    // Past the registered steps nothing is made or re-fitted.
    trainer->SetClock(6.0f, 2, true);
    EXPECT_EQ(control, Loader().GetCurrentControl());
}

TEST_F(TrainerAnimationLoaderTest, CrossFadeIsLinearOverTheBlendTime) {
    Animation("clip.mrwz", 2.0f);
    Make();
    const_cast<TrainerSettings&>(trainer->GetSettings()).animationBlendTime = 0.3f;
    Step("clip", 2, 1.0f);
    Step("clip", 2, 1.0f);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    trainer->Update(0.1f);
    AnimationControl* first = Loader().GetCurrentControl();
    EXPECT_EQ(nullptr, Loader().GetLastControl());
    trainer->SetClock(2.0f, 1, true);
    AnimationControl* second = Loader().GetCurrentControl();
    ASSERT_NE(first, second);
    ASSERT_EQ(first, Loader().GetLastControl());
    const float expected[2][2] = {{0.6667f, 0.3333f}, {0.3333f, 0.6667f}};
    for (const auto& e : expected) {
        trainer->Update(0.1f);
        ASSERT_NE(nullptr, Loader().GetLastControl());
        EXPECT_NEAR(e[0], Loader().GetLastControl()->GetWeight(), 1e-3f);
        EXPECT_NEAR(e[1], second->GetWeight(), 1e-3f);
    }
    trainer->Update(0.1f);  // the third frame ends the fade
    EXPECT_EQ(nullptr, Loader().GetLastControl());
    EXPECT_FLOAT_EQ(1.0f, second->GetWeight());
    EXPECT_EQ(second, trainer->GetModel()->GetFirstControl());
    EXPECT_EQ(nullptr, second->GetNext());
}

TEST_F(TrainerAnimationLoaderTest, BlendTimeThatIsNoPositiveNumberEndsTheFadeAtOnce) {
    Animation("clip.mrw", 2.0f);
    Make();
    Step("clip", 2, 1.0f);
    Step("clip", 2, 1.0f);
    for (float blend : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const_cast<TrainerSettings&>(trainer->GetSettings()).animationBlendTime = blend;
        trainer->Stop();
        trainer->Start();
        Register();
        trainer->SetClock(0.0f, 0, true);
        trainer->SetClock(2.0f, 1, true);
        ASSERT_NE(nullptr, Loader().GetLastControl()) << blend;
        trainer->Update(1.0f / 60.0f);
        EXPECT_EQ(nullptr, Loader().GetLastControl()) << blend;
        ASSERT_NE(nullptr, Loader().GetCurrentControl());
        EXPECT_FLOAT_EQ(1.0f, Loader().GetCurrentControl()->GetWeight()) << blend;
    }
}

TEST_F(TrainerAnimationLoaderTest, StepWithoutAnimationStopsThePreviousAtOnce) {
    Animation("clip.mrrz", 2.0f);
    Make();
    Step("clip", 2, 1.0f);
    Step("missing", 2, 1.0f);
    // The workout does not load a white fade: its stub stays empty.
    steps.push_back(std::make_unique<ExerciseStep>());
    steps.back()->repetitions = 1;
    steps.back()->repetitionSeconds = 1.0f;
    steps.back()->duration = 1.0f;
    Step("clip", 2, 1.0f);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    ASSERT_NE(nullptr, Loader().GetCurrentControl());
    for (unsigned long i : {1ul, 2ul}) {
        trainer->SetClock(2.0f + float(i - 1), i, true);
        EXPECT_EQ(nullptr, Loader().GetCurrentControl()) << i;
        EXPECT_EQ(nullptr, Loader().GetLastControl()) << i;
        EXPECT_EQ(nullptr, trainer->GetModel()->GetFirstControl()) << i;  // the rest pose
        trainer->Update(0.1f);
    }
    trainer->SetClock(4.0f, 3, true);
    EXPECT_NE(nullptr, Loader().GetCurrentControl());
    EXPECT_FLOAT_EQ(1.0f, Loader().GetCurrentControl()->GetWeight());
}

TEST_F(TrainerAnimationLoaderTest, OneReadAndEntryPerPackedName) {
    Animation("clip.mrrz", 2.0f);
    Animation("plain.mrw", 2.0f);
    Make();
    ExerciseStep* a = Step("clip", 2, 1.0f);
    ExerciseStep* b = Step("clip", 2, 1.0f);
    Step("plain", 2, 1.0f);
    EXPECT_EQ(1u, Loader().GetCacheEntryCount());
    const AnimationCacheEntry* entry = Loader().FindCacheEntry(String("clip"));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(entry, a->animationStub.cacheEntry);
    EXPECT_EQ(entry, b->animationStub.cacheEntry);
    EXPECT_EQ(std::filesystem::file_size(disc / "wii/Animations/clip.mrrz"), entry->size);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(entry->data) % 32);
    const unsigned rounded = (entry->size + 31u) & ~31u;
    for (unsigned i = entry->size; i < rounded; ++i) EXPECT_EQ(0, entry->data[i]) << i;
    // Deferred: raw bytes and a file, no data yet.
    EXPECT_EQ(nullptr, a->animationStub.animationData);
    EXPECT_NE(nullptr, a->animationStub.animationFile);
    // A plain file is decoded at once.
    EXPECT_NE(nullptr, steps[2]->animationStub.animationData);
    EXPECT_EQ(nullptr, steps[2]->animationStub.cacheEntry);
    EXPECT_EQ(nullptr, Loader().FindCacheEntry(String("plain")));
}

TEST_F(TrainerAnimationLoaderTest, EmptyPackedFileGivesNoAnimation) {
    std::filesystem::create_directories(disc / "wii/Animations");
    tooltest::Spit(disc / "wii/Animations/empty.mrwz", "");
    Make();
    ExerciseStep* step = Step("empty", 2, 1.0f);
    ExerciseStep* again = Step("empty", 2, 1.0f);
    const AnimationCacheEntry* entry = Loader().FindCacheEntry(String("empty"));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(0u, entry->size);
    EXPECT_EQ(nullptr, again->animationStub.animationFile);  // the reference was released
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    EXPECT_EQ(nullptr, Loader().GetCurrentControl());
    EXPECT_EQ(nullptr, step->animationStub.animationData);
}

// A packed file whose length rounds past 4 GiB (a sparse file of 4 GiB less
// 16 bytes) is refused: no buffer of the rounded 32-bit length is read into.
TEST_F(TrainerAnimationLoaderTest, APackedFileNear4GiBIsRefused) {
    std::filesystem::create_directories(disc / "wii/Animations");
    const std::filesystem::path huge = disc / "wii/Animations/huge.mrwz";
    tooltest::Spit(huge, "");
    std::filesystem::resize_file(huge, 0xFFFFFFF0ull);
    Make();
    ExerciseStep* step = Step("huge", 2, 1.0f);
    EXPECT_EQ(nullptr, Loader().FindCacheEntry(String("huge")));
    EXPECT_EQ(nullptr, step->animationStub.cacheEntry);
    EXPECT_EQ(nullptr, step->animationStub.animationFile);
    EXPECT_EQ(nullptr, step->animationStub.animationData);
}

// Loaded now (as the face layers load), a packed file is decoded at once:
// the stub holds its first animation and no file reference, the raw bytes
// stay cached under the name, and the step plays it when it starts.
TEST_F(TrainerAnimationLoaderTest, PackedFileLoadedNowIsDecodedAtOnce) {
    for (const char* file : {"now_r.mrrz", "now_w.mrwz"}) {
        SCOPED_TRACE(file);
        Animation(file, 2.5f);
        Make();
        MarrowResourceManager* registry = MarrowResourceManager::Instance();
        const u32 filesBefore = registry->GetFileCount();
        const String path = FileSystem::Instance()->DecodePath(String("[ANIM]/") + String(file));
        steps.clear();
        steps.push_back(std::make_unique<ExerciseStep>());
        ExerciseStep* step = steps.back().get();
        step->repetitions = 2;
        step->repetitionSeconds = 2.5f;
        step->duration = 5.0f;
        AnimationStub* stub = &step->animationStub;
        Loader().LoadAnimation(String("now"), path, stub, true);
        ASSERT_NE(nullptr, stub->animationData);
        EXPECT_FLOAT_EQ(2.5f, stub->animationData->GetDuration());
        EXPECT_EQ(nullptr, stub->animationFile);
        const AnimationCacheEntry* entry = Loader().FindCacheEntry(String("now"));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(std::filesystem::file_size(disc / ("wii/Animations/" + std::string(file))), entry->size);
        trainer->Start();
        Register();
        trainer->SetClock(0.0f, 0, true);
        ASSERT_NE(nullptr, Loader().GetCurrentControl());
        EXPECT_EQ(step, Loader().GetCurrentStep());
        trainer->Update(0.1f);
        trainer->Stop();
        stub->DeleteAnimation();
        EXPECT_EQ(filesBefore, registry->GetFileCount()) << "the loader's file reference was released";
        steps.clear();
        trainer.reset();
    }
}

// A deferred packed file that turns out to hold no animation when its step
// starts: the previous step's control plays on as the current one.
TEST_F(TrainerAnimationLoaderTest, DeferredPackedFileWithoutAnimationKeepsThePreviousControl) {
    Animation("clip.mrwz", 2.0f);
    trainertest::Build(disc, "wii/Animations/bare.mrwz", trainergen::SkeletonXml(options));
    Make();
    ExerciseStep* first = Step("clip", 2, 1.0f);
    ExerciseStep* bare = Step("bare", 2, 1.0f);
    ASSERT_NE(nullptr, bare->animationStub.cacheEntry) << "deferred: raw bytes only";
    ASSERT_EQ(nullptr, bare->animationStub.animationData);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    AnimationControl* control = Loader().GetCurrentControl();
    ASSERT_NE(nullptr, control);
    trainer->Update(0.1f);
    trainer->SetClock(2.0f, 1, true);
    ASSERT_EQ(control, Loader().GetCurrentControl());
    EXPECT_EQ(first, Loader().GetCurrentStep());
    EXPECT_EQ(nullptr, Loader().GetLastControl());
    EXPECT_EQ(nullptr, bare->animationStub.animationData);
    EXPECT_EQ(control, trainer->GetModel()->GetFirstControl());
    trainer->Update(0.1f);
    EXPECT_FLOAT_EQ(1.0f, control->GetWeight());
}

// Consecutive steps whose animations were decoded into one file object:
// ending the first step's control must not free the image the second's
// samples. Every fade frame samples both (under ASan a freed image fails).
TEST_F(TrainerAnimationLoaderTest, SharedDecodedImageLivesUntilBothControlsDie) {
    for (const char* file : {"shared_r.mrrz", "shared_w.mrwz"}) {
        SCOPED_TRACE(file);
        Animation(file, 2.0f);
        Make();
        const_cast<TrainerSettings&>(trainer->GetSettings()).animationBlendTime = 0.25f;
        // The resolved path: both stubs get the registry's one file object.
        const String path = FileSystem::Instance()->DecodePath(String("[ANIM]/") + String(file));
        steps.clear();
        for (int i = 0; i < 2; ++i) {
            steps.push_back(std::make_unique<ExerciseStep>());
            steps.back()->repetitions = 2;
            steps.back()->repetitionSeconds = 1.0f;
            steps.back()->duration = 2.0f;
            AnimationStub* stub = &steps.back()->animationStub;
            Loader().LoadAnimation(String("clip"), path, stub, false);
        }
        MarrowFile* shared = steps[0]->animationStub.animationFile;
        ASSERT_NE(nullptr, shared);
        ASSERT_EQ(shared, steps[1]->animationStub.animationFile);
        for (int run = 0; run < 2; ++run) {  // the second run is a restart
            trainer->Start();
            Register();
            trainer->SetClock(0.0f, 0, true);
            ASSERT_NE(nullptr, Loader().GetCurrentControl()) << run;
            EXPECT_TRUE(shared->IsLoaded());
            trainer->Update(0.5f);
            trainer->SetClock(2.0f, 1, true);
            EXPECT_EQ(2, Loader().GetDecodedUsers(shared));
            for (int frame = 0; frame < 4; ++frame) {
                trainer->Update(0.1f);  // the fading control ends in the third frame
                EXPECT_TRUE(shared->IsLoaded()) << frame;
            }
            EXPECT_EQ(nullptr, Loader().GetLastControl());
            EXPECT_EQ(1, Loader().GetDecodedUsers(shared));
            ASSERT_NE(nullptr, steps[1]->animationStub.animationData);
            trainer->Stop();
            EXPECT_EQ(0, Loader().GetDecodedUsers(shared));
            EXPECT_EQ(nullptr, steps[1]->animationStub.animationData);
            if (std::string(file) == "shared_r.mrrz") {
                EXPECT_FALSE(shared->IsLoaded());  // the raw image was freed with its last user
            }
        }
        trainer->Stop();
        steps.clear();
        trainer.reset();
    }
}

// A stub loaded now and stubs deferred to their steps, all of one path, share
// the registry's file object: the deferred steps' controls ending must not free
// the image the stub loaded now still samples.
TEST_F(TrainerAnimationLoaderTest, AStubLoadedNowKeepsTheImageItSharesWithDeferredStubs) {
    for (const char* file : {"mixed_r.mrrz", "mixed_w.mrwz"}) {
        SCOPED_TRACE(file);
        Animation(file, 2.0f);
        Make();
        const String path = FileSystem::Instance()->DecodePath(String("[ANIM]/") + String(file));
        steps.clear();
        for (int i = 0; i < 3; ++i) {
            steps.push_back(std::make_unique<ExerciseStep>());
            steps.back()->repetitions = 2;
            steps.back()->repetitionSeconds = 1.0f;
            steps.back()->duration = 2.0f;
            AnimationStub* stub = &steps.back()->animationStub;
            Loader().LoadAnimation(String("clip"), path, stub, i == 2);
        }
        MarrowFile* shared = steps[0]->animationStub.animationFile;
        ASSERT_NE(nullptr, shared);
        ASSERT_EQ(shared, steps[1]->animationStub.animationFile);
        ASSERT_NE(nullptr, steps[2]->animationStub.animationData);
        trainer->Start();
        Register();
        trainer->SetClock(0.0f, 0, true);
        trainer->Update(0.5f);
        trainer->SetClock(2.0f, 1, true);
        for (int frame = 0; frame < 4; ++frame) trainer->Update(0.1f);
        trainer->Stop();  // both deferred steps' controls have ended
        EXPECT_TRUE(shared->IsLoaded()) << "the image the loaded-now stub samples was freed";
        EXPECT_EQ(1, Loader().GetDecodedUsers(shared));
        trainer->Start();
        Register();
        trainer->SetClock(4.0f, 2, true);  // the loaded-now step plays from that image
        ASSERT_NE(nullptr, Loader().GetCurrentControl());
        trainer->Update(0.1f);
        trainer->Stop();
        steps.clear();
        trainer.reset();
    }
}

// The cache holds 512 names. A packed file under a 513th name is decoded at
// once, for its stub alone, and plays like any other; the cache stays as it is.
TEST_F(TrainerAnimationLoaderTest, A513thPackedNameIsDecodedUncached) {
    Animation("clip.mrwz", 1.0f);
    std::filesystem::copy_file(disc / "wii/Animations/clip.mrwz", disc / "wii/Animations/late.mrwz");
    Make();
    const String path = FileSystem::Instance()->DecodePath(String("[ANIM]/clip.mrwz"));
    for (int i = 0; i < 512; ++i) {
        ExerciseStep step;
        AnimationStub* stub = &step.animationStub;
        Loader().LoadAnimation(String::Create("name%d", i), path, stub, false);
    }
    ASSERT_EQ(512u, Loader().GetCacheEntryCount());

    ExerciseStep* late = Step("late", 2, 0.5f);
    EXPECT_EQ(512u, Loader().GetCacheEntryCount());
    EXPECT_EQ(nullptr, Loader().FindCacheEntry(String("late")));
    const AnimationStub& stub = late->animationStub;
    ASSERT_NE(nullptr, stub.animationData);
    EXPECT_EQ(nullptr, stub.cacheEntry);
    EXPECT_EQ(nullptr, stub.animationFile);
    EXPECT_FLOAT_EQ(1.0f, stub.animationData->GetDuration());
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    ASSERT_NE(nullptr, Loader().GetCurrentControl());
    EXPECT_EQ(2, Loader().GetCurrentControl()->GetLoopCount());
    trainer->Stop();
    EXPECT_NE(nullptr, stub.animationData) << "kept for a restart: there are no cached bytes to decode again";
}

// The clock going back makes the fading step current again: its new control
// must not sample data the old one's end frees (each frame samples both).
TEST_F(TrainerAnimationLoaderTest, StepPlayedAgainWhileFadingKeepsValidData) {
    Animation("clip.mrrz", 2.0f);
    Make();
    const_cast<TrainerSettings&>(trainer->GetSettings()).animationBlendTime = 0.25f;
    ExerciseStep* first = Step("clip", 2, 1.0f);
    Step("clip", 2, 1.0f);
    trainer->Start();
    Register();
    trainer->SetClock(0.0f, 0, true);
    trainer->Update(0.1f);
    trainer->SetClock(2.0f, 1, true);
    trainer->Update(0.1f);
    ASSERT_EQ(first, Loader().GetLastStep());
    trainer->SetClock(1.0f, 0, true);  // back into the first step
    EXPECT_EQ(first, Loader().GetCurrentStep());
    ASSERT_NE(nullptr, first->animationStub.animationData);
    EXPECT_TRUE(first->animationStub.animationFile->IsLoaded());
    for (int frame = 0; frame < 5; ++frame) trainer->Update(0.1f);
    EXPECT_TRUE(first->animationStub.animationFile->IsLoaded());
    EXPECT_EQ(nullptr, Loader().GetLastControl());
}

}  // namespace
