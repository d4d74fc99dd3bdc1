/*
 * Checks cameras that follow one bone of an animated model: how they sample the shot, take the
 * field of view from the bone's scale, aim at a point, restart, and hold or drop their files. Text
 * descriptions are written as binary files into a temporary directory that becomes the disc root,
 * for the factory and the CameraManager to open by path. Controllers built directly use a model
 * and a shot loaded from a description instead. TearDown demands that the resource manager counts
 * no file, so whatever a test creates has to let go first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "base/files/FileSystem.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/camera/AnimatedCameraController.h"
#include "engine/camera/CameraControllerUtil.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace {

// The camera rig of the workout's shots: a root and the camera bone (1),
// whose x scale is the lens's focal length.
const char* const kSkeleton = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root"/><bone name="camera" parent="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
</marrow>)";

// The camera travels (0,0,0) -> (4,2,0) over 2 s at x scale 35.
const char* const kShot = R"(<marrow>
  <animation name="shot" duration="2">
    <group name="CameraRig"><track bone="camera">
      <key time="0" position="0 0 0" scale="35 1 1"/><key time="2" position="4 2 0" scale="35 1 1"/>
    </track></group>
  </animation>
</marrow>)";

// Both in one file, for the controllers made directly.
const char* const kRigAndShot = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root"/><bone name="camera" parent="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
  <animation name="shot" duration="2">
    <group name="CameraRig"><track bone="camera">
      <key time="0" position="0 0 0" scale="35 1 1"/><key time="2" position="4 2 0" scale="35 1 1"/>
    </track></group>
  </animation>
</marrow>)";

// A shot made to loop: out to (4,2,0) and back over 2 s, so a looping
// control runs on across the seam without a jump.
const char* const kRigAndLoopShot = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root"/><bone name="camera" parent="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
  <animation name="loop" duration="2">
    <group name="CameraRig"><track bone="camera">
      <key time="0" position="0 0 0" scale="35 1 1"/><key time="1" position="4 2 0" scale="35 1 1"/>
      <key time="2" position="0 0 0" scale="35 1 1"/>
    </track></group>
  </animation>
</marrow>)";

// The only bone has index 0, so asking this rig for the camera bone, index 1, finds nothing.
const char* const kOneBone = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
</marrow>)";

// Turns a description into the bytes of a marrow file. ASSERT cannot be used in a function that
// returns a value, so a failure is recorded and the caller goes on, with no bytes if the
// description did not parse.
std::vector<u8> Written(const char* description) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(description, &error);
    EXPECT_TRUE(tree) << error;
    std::vector<u8> bytes;
    if (tree) {
        EXPECT_TRUE(marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) << error;
    }
    return bytes;
}

void ExpectCameraNear(const Vector3& expected, const Vector3& actual, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

class AnimatedCameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarrowUtil::Init();
        MarrowSetDefaultFileReaderOpenCallback(&Marrow::ReaderOpen);
        // Static, because gtest makes a new fixture object for each test. With the process id it
        // keeps the directories of tests and of parallel runs apart.
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("hinput-shots-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "cam");
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->SetShortcut("[CAM]", "/cam");
        Write("cam/cameraSkeleton.mrw", kSkeleton);
        Write("cam/shot01.mrw", kShot);
        Write("cam/onebone.mrw", kOneBone);
        // The reference is released in TearDown. If loading fails, ASSERT leaves SetUp, gtest
        // skips the test body and still runs TearDown, which is why the pointer is tested there.
        file = animationtest::LoadDescription(kRigAndShot);
        ASSERT_NE(file, nullptr);
        model = file->GetModelData(0);
        shot = file->GetAnimationData(0);
        inputs = ScriptedCameraInputs::Install();
    }
    void TearDown() override {
        ScriptedCameraInputs::Uninstall();
        // The handles are emptied before the file's reference goes, because fixture members are
        // destroyed only after TearDown returns and would otherwise still refer to it.
        model = ModelData();
        shot = AnimationData();
        if (file) file->RemoveReference();
        // The file loaded from a description does not count here: the factory test sees a count of
        // 0 while the fixture still holds it.
        EXPECT_EQ(0u, MarrowResourceManager::Instance()->GetFileCount()) << "a file was left registered";
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& name, const char* description) {
        const std::vector<u8> bytes = Written(description);
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Makes a controller through the factory and takes ownership; a null result becomes an empty
    // pointer. The marker path is passed although SetUp writes no such file, and creation works
    // without it.
    static std::unique_ptr<KVNAnimatedCameraController> Create(const char* skeleton, const char* animation,
                                                                bool loop = false) {
        return std::unique_ptr<KVNAnimatedCameraController>(CameraControllerUtil::CreateAnimatedCameraController(
            String("/cam/geoCameraMarker.mrw"), String(skeleton), String(animation), loop));
    }

    std::filesystem::path root;
    MarrowFile* file = nullptr;
    ModelData model;
    AnimationData shot;
    ScriptedCameraInputs* inputs = nullptr;
};

TEST_F(AnimatedCameraControllerTest, FocalLengthFromTheBonesXScaleGivesTheFieldOfView) {
    auto camera = Create("/cam/cameraSkeleton.mrw", "/cam/shot01.mrw");
    ASSERT_NE(nullptr, camera);
    EXPECT_NEAR(35.0f, camera->GetFocalLength(), 1e-4f);
    EXPECT_NEAR(0.6606f, camera->GetFieldOfView(), 1e-4f);  // 2 atan(24 / 70)
    // 70 is twice the focal length of 35, and atan(0.342857) is 0.3303, doubled 0.6606. The looser
    // check pins the number, this one the formula.
    EXPECT_NEAR(2.0f * std::atan(24.0f / 70.0f), camera->GetFieldOfView(), 1e-6f);
    EXPECT_EQ(2.0f, camera->GetAnimationDuration());
    ASSERT_NE(nullptr, camera->GetCurrentControl());
    EXPECT_EQ(1, camera->GetCurrentControl()->GetLoopCount()) << "played once without loop";
    // A loop count of 0 means repeat without end. The temporary controller lives until the end of
    // the statement, so its control can still be read.
    EXPECT_EQ(0, Create("/cam/cameraSkeleton.mrw", "/cam/shot01.mrw", true)->GetCurrentControl()->GetLoopCount());
}

TEST_F(AnimatedCameraControllerTest, FramesShowTheClockAsItStoodThenAdvance) {
    KVNAnimatedCameraController camera(model, 1, shot, false);
    camera.Update(0.5f);
    ExpectCameraNear(Vector3(0, 0, 0), camera.GetCurrentTranslation(), "first frame at clock 0");
    EXPECT_EQ(Vector3(1, 1, 1), camera.GetTransformation().GetScale()) << "the lens scale is not kept";
    // The first Update posed the camera at 0 and only then added 0.5, so this one shows a quarter
    // of the 2 s path: (4,2,0) / 4.
    camera.Update(0.5f);
    ExpectCameraNear(Vector3(1, 0.5f, 0), camera.GetCurrentTranslation(), "second frame at clock 0.5");
    camera.SetClock(1.0f);
    ExpectCameraNear(Vector3(2, 1, 0), camera.GetCurrentTranslation(), "SetClock moves at once");
    camera.SetClock(3.0f);
    ExpectCameraNear(Vector3(4, 2, 0), camera.GetCurrentTranslation(), "played once: the last frame holds");

    // Rewinding first makes the new speed count from 0: 0.5 s at speed 2 is 1 s of the shot, which
    // is half way.
    camera.SetClock(0.0f);
    camera.SetSpeed(2.0f);
    camera.SetClock(0.5f);
    ExpectCameraNear(Vector3(2, 1, 0), camera.GetCurrentTranslation(), "twice as fast");
}

TEST_F(AnimatedCameraControllerTest, LookAtOverridesTheRotationAndOffsetMovesTheCamera) {
    KVNAnimatedCameraController camera(model, 1, shot, false);
    camera.SetLookAtPoint(Vector3(10, 0, 0));
    camera.SetClock(0.0f);
    EXPECT_EQ(Quaternion::IDENTITY, camera.GetCurrentRotation()) << "the flag is off";
    camera.lookAt = true;
    // The clock is unchanged, but setting it poses the camera again, this time with the flag on.
    // From (0,0,0) to (10,0,0) the direction is +x.
    camera.SetClock(0.0f);
    ExpectCameraNear(Vector3(1, 0, 0), camera.GetCurrentRotation() * Vector3::Z_AXIS, "facing the point");
    ExpectCameraNear(Vector3(0, 1, 0), camera.GetCurrentRotation() * Vector3::Y_AXIS, "upright");
    // From (10,0,-10) the point (10,0,0) lies 10 ahead along +z, so UpdateLookAt has to turn the
    // view from +x to +z and leave the offset in place.
    camera.ApplyOffsetTranslation(Vector3(10, 0, -10));
    camera.UpdateLookAt();
    ExpectCameraNear(Vector3(0, 0, 1), camera.GetCurrentRotation() * Vector3::Z_AXIS, "from the new place");
    ExpectCameraNear(Vector3(10, 0, -10), camera.GetCurrentTranslation(), "offset kept");
}

// Restart must leave the camera exactly as a fresh controller would be: a
// looping shot played past its end, restarted, then played on past one pass.
TEST_F(AnimatedCameraControllerTest, RestartEqualsAFreshController) {
    MarrowFile* loopFile = animationtest::LoadDescription(kRigAndLoopShot);
    ASSERT_NE(loopFile, nullptr);
    {
        // Controllers and handles end with this scope, before loopFile gives up its reference
        // below.
        ModelData loopModel = loopFile->GetModelData(0);
        AnimationData loopShot = loopFile->GetAnimationData(0);
        KVNAnimatedCameraController restarted(loopModel, 1, loopShot, true);
        for (int frame = 0; frame < 10; ++frame) restarted.Update(0.25f);  // 2.5 s: the second pass
        restarted.Restart();
        KVNAnimatedCameraController fresh(loopModel, 1, loopShot, true);
        ASSERT_NE(nullptr, restarted.GetCurrentControl());
        // A null next, together with the check below, means that the sampler holds a single
        // control and nothing of the earlier pass is left in it.
        EXPECT_EQ(nullptr, restarted.GetCurrentControl()->GetNext()) << "the earlier control was stopped";
        EXPECT_EQ(restarted.GetCurrentControl(), restarted.GetSampler()->GetFirstControl());
        EXPECT_EQ(0, restarted.GetCurrentControl()->GetLoopCount()) << "the loop setting carries over";
        // The last of the 14 Updates shows 13 * 0.25 = 3.25 s, which is 1.25 s into the second
        // pass, so the comparison also crosses the seam at 2 s.
        for (int frame = 0; frame < 14; ++frame) {
            restarted.Update(0.25f);
            fresh.Update(0.25f);
            ExpectCameraNear(fresh.GetCurrentTranslation(), restarted.GetCurrentTranslation(),
                       ("frame " + std::to_string(frame)).c_str());
        }
        // A quarter of the way back from (4,2,0).
        ExpectCameraNear(Vector3(3.0f, 1.5f, 0), restarted.GetCurrentTranslation(), "sampled at 3.25 s of a 2 s loop");
    }
    loopFile->RemoveReference();
}

TEST_F(AnimatedCameraControllerTest, NoControllerWithoutFilesModelAnimationOrCameraBone) {
    struct Case {
        const char* skeleton;
        const char* animation;
        const char* why;
    };
    // The third and fourth cases use real files in the wrong role, so opening them succeeds and it
    // is the lookup inside that has to fail.
    const Case cases[] = {
        {"/cam/missing.mrw", "/cam/shot01.mrw", "no skeleton file"},
        {"/cam/cameraSkeleton.mrw", "/cam/missing.mrw", "no animation file"},
        {"/cam/shot01.mrw", "/cam/shot01.mrw", "no model in the skeleton file"},
        {"/cam/cameraSkeleton.mrw", "/cam/cameraSkeleton.mrw", "no animation in the animation file"},
        {"/cam/onebone.mrw", "/cam/shot01.mrw", "no bone 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nullptr, Create(c.skeleton, c.animation)) << c.why;
        EXPECT_EQ(0u, MarrowResourceManager::Instance()->GetFileCount()) << c.why << ": references dropped";
    }
    auto camera = Create("/cam/cameraSkeleton.mrw", "/cam/shot01.mrw");
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(2u, MarrowResourceManager::Instance()->GetFileCount()) << "the handles hold both files";
    camera.reset();
    EXPECT_EQ(0u, MarrowResourceManager::Instance()->GetFileCount());
}

// Unlike KVNAnimatedCameraController, this one leaves the bone's scale of 35 in its
// transformation.
TEST_F(AnimatedCameraControllerTest, GenericBoneCameraKeepsTheBonesWholePlacement) {
    AnimatedCameraController camera(model, 1, shot);
    camera.Update(1.0f);
    ExpectCameraNear(Vector3(0, 0, 0), camera.GetTransformation().GetTranslation(), "clock 0");
    EXPECT_NEAR(35.0f, camera.GetTransformation().GetScale().x, 1e-4f);
    // A step of 0 shows the clock left by the previous Update, 1 s, without moving it on.
    camera.Update(0.0f);
    ExpectCameraNear(Vector3(2, 1, 0), camera.GetTransformation().GetTranslation(), "clock 1");
}

TEST_F(AnimatedCameraControllerTest, ManagerSwitchesToTheListedShots) {
    Write("cam/geoCameraMarker.mrw", kSkeleton);
    Write("cam/shot02.mrw", kShot);
    // Leaves four files in cam: the skeleton, the marker and two shots. Scan is to list just the
    // shots.
    std::filesystem::remove(root / "cam/onebone.mrw");
    CameraManager manager;
    manager.Scan();
    ASSERT_EQ(2u, manager.GetCameraFiles().size());
    // Modes 3 and 4 pick the two listed shots. Both hold the same animation, so their order does
    // not matter here.
    manager.SwitchMode(3);
    ASSERT_NE(nullptr, manager.GetAnimatedController());
    EXPECT_EQ(manager.GetAnimatedController(), manager.GetActiveController());
    EXPECT_EQ(1, manager.GetAnimatedController()->GetCurrentControl()->GetLoopCount()) << "shots play once";
    manager.SwitchMode(4);
    EXPECT_EQ(manager.GetAnimatedController(), manager.GetActiveController());
    // The mode number is stored as given, but the last shot's controller stays active and keeps
    // being updated.
    manager.SwitchMode(5);  // beyond the list
    EXPECT_EQ(5u, manager.GetMode());
    EXPECT_EQ(manager.GetAnimatedController(), manager.GetActiveController());
    manager.Update(1.0f);
    manager.Update(0.0f);
    ExpectCameraNear(Vector3(2, 1, 0), manager.GetTransformation().GetTranslation(), "the shot at 1 s");
    // A new scan drops the animated controller and falls back to free flight, so a pointer from
    // GetAnimatedController must not be kept across it.
    manager.Scan();
    EXPECT_EQ(nullptr, manager.GetAnimatedController());
    EXPECT_EQ(manager.GetFreeFlyController(), manager.GetActiveController());
}

}  // namespace
