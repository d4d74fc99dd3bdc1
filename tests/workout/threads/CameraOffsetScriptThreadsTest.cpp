// A workout reads its camera-offset script on the loader thread while the
// main thread calls scripts under the script manager's call lock: the read
// script is deleted inside that lock, so the manager's active script changes
// under it only (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "tests/tools/ToolTestSupport.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/Workout.h"

namespace {

TEST(CameraOffsetScriptThreadsTest, TheScriptIsDeletedUnderTheCallLock) {
    const std::filesystem::path disc = tooltest::WorkFolder("camera_offset_threads_disc");
    std::filesystem::create_directories(disc / "common/scripts/camera");
    std::ofstream(disc / "common/scripts/camera/cameraOffset.lua") << "function GetCameraDuration() return 1.5 end\n";
    DVDSetRoot(disc.string().c_str());
    FileSystem::Instance()->Init();
    FileSystem::Instance()->SetShortcut("[CommonScripts]", "/common/scripts");
    ScriptManager* scripts = ScriptManager::Instance();
    scripts->Init();

    CData::WorkoutInfo info;
    info.workoutID = "threads_workout";
    info.classID = "threads_class";
    info.baseBPM = 120.0f;

    // The main thread's side: what every script call does first.
    std::atomic<bool> loading{true};
    std::thread caller([&] {
        while (loading.load()) {
            ScriptCallLock hold;
            scripts->SetScriptAsActive(nullptr);
        }
    });
    for (int i = 0; i < 20; ++i) {
        Workout workout(false);
        workout.BindWorkoutInfo(&info);
        ASSERT_TRUE(workout.Init(0.0f));
        EXPECT_FLOAT_EQ(1.5f, workout.GetCameraOffsetDuration());
        workout.Exit();
    }
    loading = false;
    caller.join();
    EXPECT_EQ(0u, scripts->GetNumScripts());

    scripts->Exit();
    FileSystem::Instance()->RemoveShortcut("[CommonScripts]");
    FileSystem::Instance()->Exit();
    std::filesystem::remove_all(disc);
}

}  // namespace
