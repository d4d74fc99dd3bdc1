// The running workout's camera shots: building them from the definition,
// choosing the shot for the workout time, the look-at and its smoothing,
// the camera offset's fades and damping, the scene element's pause.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/data/CameraInfo.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutCamera.h"
#include "workout/scene/Kelvaro.h"
#include "workout/trainer/Trainer.h"

namespace {

// The camera rig: a root and the camera bone (1), whose x scale is the lens.
const char* const kSkeleton = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root"/><bone name="camera" parent="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
</marrow>)";

// 2 s: the camera travels from (0,1,4) to (2,1,4).
const char* const kShot = R"(<marrow>
  <animation name="shot" duration="2">
    <group name="CameraRig"><track bone="camera">
      <key time="0" position="0 1 4" scale="35 1 1"/><key time="2" position="2 1 4" scale="35 1 1"/>
    </track></group>
  </animation>
</marrow>)";

struct ShotDef {
    float Start, Duration;
    bool Prio = false;
    float Beats = -1.0f;
    const char* Bone = "";
    const char* Folder = "move_cams";
};

class WorkoutCameraTest : public workouttest::WorkoutFixture {
protected:
    void SetUp() override {
        WorkoutFixture::SetUp();
        files = std::make_unique<trainertest::GameFiles>();
        trainergen::Options options;
        options.name = "tt_trainer";
        options.textured = false;
        trainertest::WriteTrainer(disc, options);
        trainertest::Build(disc, "wii/Cameras/cameraSkeleton.mrw", kSkeleton);
        trainertest::Build(disc, "wii/Cameras/geoCameraMarker.mrw", kSkeleton);
        trainertest::Build(disc, "wii/Cameras/move_cams/shot.mrw", kShot);
    }
    void TearDown() override {
        if (workout) workout->Exit();
        workout.reset();
        files.reset();
        WorkoutFixture::TearDown();
    }
    // A workout of one 40 s step at `bpm` with the given shots.
    Workout& Run(float baseBPM, float bpm, const std::vector<ShotDef>& shots) {
        info = workouttest::MakeDefinition(baseBPM, {{"s", {{"a", 2, 40}}}});
        info->trainer = "tt_trainer";
        for (const ShotDef& d : shots) {
            auto* camera = new CData::CameraInfo;
            camera->start = d.Start;
            camera->duration = d.Duration;
            camera->prio = d.Prio;
            camera->beats = d.Beats;
            camera->repetition = 1;
            camera->boneName = d.Bone;
            camera->folder = d.Folder;
            camera->fileName = "shot.mrw";
            camera->offset = Vector3(0.5f, 0.0f, 0.0f);
            info->cameras.push_back(camera);
        }
        workout = std::make_unique<Workout>(false);
        workout->BindWorkoutInfo(info.get());
        EXPECT_TRUE(workout->Init(bpm));
        return *workout;
    }

    std::unique_ptr<trainertest::GameFiles> files;
    std::unique_ptr<CData::WorkoutInfo> info;
    std::unique_ptr<Workout> workout;
};

TEST_F(WorkoutCameraTest, ShotsAreBuiltWithTheirControllersAndTheFirstIsCurrent) {
    Workout& w = Run(120.0f, 120.0f, {{0, 10}, {10, 5, false, 2.0f, "chest"}, {15, 5, false, -1.0f, "NoNe"}});
    ASSERT_EQ(3u, w.GetCameras().size());
    EXPECT_EQ(0, w.GetCameraIndex());
    EXPECT_FLOAT_EQ(0.0f, w.GetNextCameraSwitch());
    for (const Workout::WorkoutCamera* shot : w.GetCameras()) {
        ASSERT_NE(nullptr, shot->controller);
        EXPECT_FLOAT_EQ(2.0f, shot->animationDuration);
    }
    EXPECT_EQ(w.GetCameras()[0]->controller, w.GetCurrentCameraController());
    // Beats -1: speed 1, the controller's left alone; 2 beats at 120: one
    // 2 s loop per second, twice as fast.
    EXPECT_FLOAT_EQ(1.0f, w.GetCameras()[0]->speed);
    EXPECT_FLOAT_EQ(1.0f, w.GetCameras()[0]->controller->GetCurrentControl()->GetSpeed());
    EXPECT_FLOAT_EQ(2.0f, w.GetCameras()[1]->speed);
    EXPECT_FLOAT_EQ(2.0f, w.GetCameras()[1]->controller->GetCurrentControl()->GetSpeed());
    EXPECT_FLOAT_EQ(1.0f, w.GetCameras()[1]->shotLength);
    // "chest" is found in the trainer; "none" in any case is no look-at.
    EXPECT_EQ(2, w.GetCameras()[1]->boneIndex);
    EXPECT_EQ(0, w.GetCameras()[2]->boneIndex);
}

// The shot's file comes from the downloaded cameras when it is there, else
// from the disc's; a shot whose folder names "still" (any case) loops.
TEST_F(WorkoutCameraTest, ShotFileFromDownloadsFirstAndStillFoldersLoop) {
    // 4 s where the disc's shot lasts 2 s.
    std::string longShot = kShot;
    longShot.replace(longShot.find("duration=\"2\""), 12, "duration=\"4\"");
    longShot.replace(longShot.find("time=\"2\""), 8, "time=\"4\"");
    trainertest::Build(disc, "wii/Cameras/Old_STILL_cams/shot.mrw", kShot);
    struct row {
        const char* Folder;
        bool Downloaded;
        float Duration;
        s32 Loops;  // 0: for ever
    };
    const row rows[] = {
        {"move_cams", false, 2.0f, 1},
        {"move_cams", true, 4.0f, 1},
        {"Old_STILL_cams", false, 2.0f, 0},
    };
    for (const row& r : rows) {
        if (r.Downloaded) trainertest::Build(disc, std::string("Cameras/") + r.Folder + "/shot.mrw", longShot);
        Workout& w = Run(120.0f, 120.0f, {{0, 40, false, -1.0f, "", r.Folder}});
        ASSERT_EQ(1u, w.GetCameras().size());
        const Workout::WorkoutCamera* shot = w.GetCameras()[0];
        ASSERT_NE(nullptr, shot->controller) << r.Folder;
        EXPECT_FLOAT_EQ(r.Duration, shot->animationDuration) << r.Folder << " " << r.Downloaded;
        EXPECT_EQ(r.Loops, shot->controller->GetCurrentControl()->GetLoopCount()) << r.Folder;
        workout->Exit();
        workout.reset();
    }
}

// A restart plays the first shot again from its start at the tempo's speed:
// 2 beats at 120 make the 2 s shot run twice as fast. Its weight stays too.
TEST_F(WorkoutCameraTest, ARestartedWorkoutKeepsTheFirstShotsSpeed) {
    Workout& w = Run(120.0f, 120.0f, {{0, 40, false, 2.0f}});
    KVNAnimatedCameraController* c = w.GetCurrentCameraController();
    ASSERT_NE(nullptr, c);
    ASSERT_FLOAT_EQ(2.0f, c->GetCurrentControl()->GetSpeed());
    PrepareClock(*info);
    w.Start();
    w.UpdateCamera(0.25f);
    ClockAt(0);
    w.Restart();
    ASSERT_EQ(c, w.GetCurrentCameraController());
    EXPECT_FLOAT_EQ(2.0f, c->GetCurrentControl()->GetSpeed());
    // 0.1 s in, the shot's clock is set to 0.1; frames of 0.25 s step it by
    // 0.5 (dt x the shot's speed), and the control's speed 2 plays twice
    // that: the second frame shows 2 x 0.6 s of the shot, x = 1.2.
    ClockAt(100);
    w.Update(0.1f);
    w.UpdateCamera(0.25f);
    w.UpdateCamera(0.25f);
    EXPECT_NEAR(1.2f, c->GetCurrentTranslation().x, 1e-4f);

    c->GetCurrentControl()->SetWeight(0.5f);
    w.Restart();
    EXPECT_FLOAT_EQ(2.0f, c->GetCurrentControl()->GetSpeed());
    EXPECT_FLOAT_EQ(0.5f, c->GetCurrentControl()->GetWeight());
}

TEST_F(WorkoutCameraTest, WithoutShotsNoCameraMoves) {
    Workout& w = Run(120.0f, 120.0f, {});
    EXPECT_EQ(nullptr, w.GetCurrentCameraController());
    EXPECT_EQ(-1, w.GetCameraIndex());
    w.UpdateCamera(0.1f);
    EXPECT_FALSE(w.SetCameraIndexForTime(3.0f));
}

// A shot whose animation is found nowhere has no controller: it is chosen
// like any other, films nothing, and the next shot plays on.
TEST_F(WorkoutCameraTest, AShotWithoutItsAnimationHasNoController) {
    Workout& w = Run(120.0f, 120.0f, {{0, 10, false, 2.0f, "chest", "lost_cams"}, {10, 30}});
    ASSERT_EQ(2u, w.GetCameras().size());
    EXPECT_EQ(nullptr, w.GetCameras()[0]->controller);
    EXPECT_FLOAT_EQ(1.0f, w.GetCameras()[0]->speed);
    ASSERT_NE(nullptr, w.GetCameras()[1]->controller);
    EXPECT_EQ(0, w.GetCameraIndex());
    EXPECT_EQ(nullptr, w.GetCurrentCameraController());
    PrepareClock(*info);
    w.Start();
    w.EnableCameraOffset();
    ClockAt(500);
    w.Update(0.5f);
    w.UpdateCamera(0.5f);
    ClockAt(0);
    w.Restart();
    EXPECT_EQ(nullptr, w.GetCurrentCameraController());
    EXPECT_TRUE(w.SetCameraIndexForTime(12.0f));
    EXPECT_EQ(w.GetCameras()[1]->controller, w.GetCurrentCameraController());
    EXPECT_TRUE(w.SetCameraIndexForTime(2.0f));
    EXPECT_EQ(nullptr, w.GetCurrentCameraController());
}

TEST_F(WorkoutCameraTest, LaterShotWinsUnlessTheEarlierHasPriority) {
    Workout& w = Run(120.0f, 120.0f, {{0, 10}, {5, 5}, {12, 4, true}, {14, 6}});
    struct row {
        float Time;
        bool Found;
        int Index;
        float Next;
    };
    const row rows[] = {
        {2.0f, true, 0, 5.0f},     // the second begins at 5
        {6.0f, true, 1, 12.0f},    // both cover 6: the later
        {11.0f, false, 1, -1.0f},  // nothing covers 11: the index stays
        {13.0f, true, 2, 16.01f},  // priority until just after its end
        {15.0f, true, 2, 16.01f},  // though the next has begun
        {17.0f, true, 3, -1.0f},
        {30.0f, false, 3, -1.0f},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.Found, w.SetCameraIndexForTime(r.Time)) << r.Time;
        EXPECT_EQ(r.Index, w.GetCameraIndex()) << r.Time;
        EXPECT_NEAR(r.Next, w.GetNextCameraSwitch(), 1e-5f) << r.Time;
    }
}

// At twice the base tempo a shot of start 10 and duration 4 covers 5 to 7;
// chosen at 5.5 its clock is 1 (base-tempo seconds since its start).
TEST_F(WorkoutCameraTest, ShotTimesStretchWithTheTempo) {
    Workout& w = Run(60.0f, 120.0f, {{0, 10}, {10, 4}, {14, 10}});
    EXPECT_TRUE(w.SetCameraIndexForTime(4.9f));
    EXPECT_EQ(0, w.GetCameraIndex());
    EXPECT_TRUE(w.SetCameraIndexForTime(5.5f));
    EXPECT_EQ(1, w.GetCameraIndex());
    EXPECT_FLOAT_EQ(1.0f, w.GetCameras()[1]->controller->GetSampler()->clock);
    EXPECT_TRUE(w.SetCameraIndexForTime(7.1f));
    EXPECT_EQ(2, w.GetCameraIndex());
}

TEST_F(WorkoutCameraTest, LookAtPointIsSmoothedOverTheLastTen) {
    Workout& w = Run(120.0f, 120.0f, {});
    auto at = [](float x) {
        Matrix4 m = Matrix4::IDENTITY;
        m(0, 3) = x;
        return m;
    };
    // First point as it is; then from the oldest, a tenth of the way to
    // each later point in turn and to the new one.
    EXPECT_FLOAT_EQ(0.0f, w.GetSmoothLookAt(at(0.0f)).x);
    EXPECT_FLOAT_EQ(1.0f, w.GetSmoothLookAt(at(10.0f)).x);
    EXPECT_NEAR(1.09f, w.GetSmoothLookAt(at(10.0f)).x, 1e-5f);  // 0 -> 0.1 -> 1.09
    // A steady point is approached from below, never passed.
    float last = 1.09f;
    for (int i = 0; i < 30; ++i) {
        const float next = w.GetSmoothLookAt(at(10.0f)).x;
        EXPECT_GE(next, last - 1e-4f) << i;
        EXPECT_LE(next, 10.0f) << i;
        last = next;
    }
    EXPECT_GT(last, 1.09f);
}

TEST_F(WorkoutCameraTest, LookAtTurnsTheCameraTowardsTheBoneUnlessStraightAbove) {
    Workout& w = Run(120.0f, 120.0f, {{0, 40, false, -1.0f, "chest"}, });
    w.GetTrainer()->Update(0.0f);  // the trainer's world pose
    w.UpdateCamera(0.1f);
    KVNAnimatedCameraController* c = w.GetCurrentCameraController();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->lookAt);
    // The chest (0, 1.35, 0) seen from (0.1, 1, 4): forward points at it.
    const Vector3 forward = c->GetCurrentRotation().Rotate(Vector3(0, 0, 1));
    const Vector3 to = c->GetLookAtPoint() - c->GetCurrentTranslation();
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    EXPECT_NEAR(to.x / length, forward.x, 1e-3f);
    EXPECT_NEAR(to.z / length, forward.z, 1e-3f);
    for (float v : {forward.x, forward.y, forward.z}) EXPECT_TRUE(std::isfinite(v));
}

// The shot looks at its bone from the workout's first frame: the start poses
// the trainer and turns the shot to the chest where it stands, before the
// clock has moved; the still clock then keeps it so. Turned only once the
// clock moved, the first frames showed the shot's own rotation.
TEST_F(WorkoutCameraTest, TheStartTurnsTheShotToItsBoneBeforeTheClockMoves) {
    Workout& w = Run(120.0f, 120.0f, {{0, 40, false, -1.0f, "chest"}});
    KVNAnimatedCameraController* c = w.GetCurrentCameraController();
    ASSERT_NE(nullptr, c);
    PrepareClock(*info);
    w.Start();
    ASSERT_TRUE(w.IsClockStopped());
    EXPECT_TRUE(c->lookAt);
    // The shot stands at the workout's time, its start.
    const float clock = c->GetSampler()->clock;
    EXPECT_FLOAT_EQ(0.0f, clock);
    EXPECT_FLOAT_EQ(0.0f, c->GetCurrentTranslation().x);
    // The chest (0, 1.35, 0) seen from the shot's start (0, 1, 4).
    EXPECT_NEAR(1.35f, c->GetLookAtPoint().y, 0.05f);
    const Vector3 forward = c->GetCurrentRotation().Rotate(Vector3(0, 0, 1));
    const Vector3 to = c->GetLookAtPoint() - c->GetCurrentTranslation();
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    EXPECT_NEAR(to.x / length, forward.x, 1e-3f);
    EXPECT_NEAR(to.z / length, forward.z, 1e-3f);
    // The first frame's update with the clock still: nothing moves.
    const Vector3 at = c->GetCurrentTranslation();
    const Quaternion turn = c->GetCurrentRotation();
    w.Update(0.0f);
    w.UpdateCamera(0.5f);
    EXPECT_FLOAT_EQ(clock, c->GetSampler()->clock);
    EXPECT_FLOAT_EQ(at.x, c->GetCurrentTranslation().x);
    EXPECT_FLOAT_EQ(at.z, c->GetCurrentTranslation().z);
    EXPECT_FLOAT_EQ(turn.y, c->GetCurrentRotation().y);
    EXPECT_FLOAT_EQ(turn.w, c->GetCurrentRotation().w);
}

TEST_F(WorkoutCameraTest, StandingClockDoesNotMoveTheCamera) {
    Workout& w = Run(120.0f, 120.0f, {{0, 40}});
    PrepareClock(*info);
    w.Start();
    ClockAt(500);
    w.Update(0.0f);
    ClockAt(500);
    w.Update(0.0f);
    ASSERT_TRUE(w.IsClockStopped());
    KVNAnimatedCameraController* c = w.GetCurrentCameraController();
    const float clock = c->GetSampler()->clock;
    w.UpdateCamera(0.5f);
    EXPECT_FLOAT_EQ(clock, c->GetSampler()->clock);
}

// Offset fades over 1 s (the script's duration): s = 0.5 - 0.5 sin(pi f + pi/2).
TEST_F(WorkoutCameraTest, OffsetFadesInAndOutByTheCosineRamp) {
    WriteDiscFile("common/scripts/camera/cameraOffset.lua", "function GetCameraDuration() return 1.0 end\n");
    FileSystem::Instance()->SetShortcut("[CommonScripts]", "/common/scripts");
    Workout& w = Run(120.0f, 120.0f, {{0, 40}});
    ASSERT_FLOAT_EQ(1.0f, w.GetCameraOffsetDuration());
    w.EnableCameraOffset();
    EXPECT_EQ(2, w.GetCameraOffsetState());
    w.UpdateCamera(0.25f);
    const float in = 0.5f - 0.5f * std::sin(3.14159265f * 0.25f + 3.14159265f / 2.0f);
    EXPECT_NEAR(0.5f * in, w.GetCurrentCameraOffset().x, 1e-5f);
    w.UpdateCamera(0.75f);
    EXPECT_EQ(1, w.GetCameraOffsetState());
    w.EnableCameraOffset();  // already on: nothing changes
    EXPECT_EQ(1, w.GetCameraOffsetState());
    w.DisableCameraOffset();
    EXPECT_EQ(3, w.GetCameraOffsetState());
    w.UpdateCamera(0.25f);
    EXPECT_NEAR(0.5f * (1.0f - in), w.GetCurrentCameraOffset().x, 1e-5f);
    w.EnableCameraOffset();  // found again while fading out: the fade goes on
    EXPECT_EQ(3, w.GetCameraOffsetState());
    w.UpdateCamera(0.75f);
    EXPECT_EQ(0, w.GetCameraOffsetState());
    EXPECT_FALSE(w.IsCameraOffsetActive());
    FileSystem::Instance()->RemoveShortcut("[CommonScripts]");
}

// On (the fade over), the offset moves the camera by the shot's offset, a
// quarter of it (the script's factor) while the camera's x or z is below the
// offset's x. The shot's camera has no turn: the offset is not rotated.
TEST_F(WorkoutCameraTest, TheOffsetIsDampedNearTheOrigin) {
    WriteDiscFile("common/scripts/camera/cameraOffset.lua",
                  "function GetCameraDuration() return 0.1 end\nfunction GetCamerMinOffsetFactor() return 0.25 end\n");
    FileSystem::Instance()->SetShortcut("[CommonScripts]", "/common/scripts");
    Workout& w = Run(120.0f, 120.0f, {{0, 40}});
    ASSERT_FLOAT_EQ(0.25f, w.GetMinOffsetFactor());
    KVNAnimatedCameraController* c = w.GetCurrentCameraController();
    w.EnableCameraOffset();
    w.UpdateCamera(0.1f);
    ASSERT_EQ(1, w.GetCameraOffsetState());
    const Quaternion turn = c->GetCurrentRotation();
    ASSERT_NEAR(1.0f, std::fabs(turn.w), 1e-6f);
    // The camera's x is the shot's clock before the frame's step (0.1, 0.2,
    // then 1.2), plus the offset's 0.5: a quarter of it below x = 0.5.
    const struct {
        float step;
        float x;
    } frames[] = {{0.1f, 0.1f + 0.125f}, {1.0f, 0.2f + 0.125f}, {0.5f, 1.2f + 0.5f}};
    for (const auto& f : frames) {
        w.UpdateCamera(f.step);
        EXPECT_NEAR(f.x, c->GetCurrentTranslation().x, 1e-3f) << f.step;
        EXPECT_NEAR(1.0f, c->GetCurrentTranslation().y, 1e-5f);
        EXPECT_NEAR(4.0f, c->GetCurrentTranslation().z, 1e-5f);
    }
    FileSystem::Instance()->RemoveShortcut("[CommonScripts]");
}

TEST_F(WorkoutCameraTest, TheSceneElementHoldsTheCameraStillWhilePaused) {
    Run(120.0f, 120.0f, {{0, 40}});
    workout->Exit();
    workout.reset();
    PrepareClock(*info);
    Kelvaro element;
    element.Init(info.get(), 120.0f);
    ASSERT_NE(nullptr, element.GetCurrentCameraController());
    const float* clock = &element.GetCurrentCameraController()->GetSampler()->clock;
    ClockAt(0);
    element.StartWorkout();
    ClockAt(100);
    element.Update(0.1f);
    const float before = *clock;
    ClockAt(200);
    element.Update(0.1f);
    const float moving = *clock;
    EXPECT_GT(moving, before);  // running, the camera moves with the frames
    element.GetWorkout()->Pause(true);
    ClockAt(300);  // the sound clock moves on: only the pause holds the camera
    element.Update(0.1f);
    EXPECT_FLOAT_EQ(moving, *clock);
    element.Exit();
}

}  // namespace
