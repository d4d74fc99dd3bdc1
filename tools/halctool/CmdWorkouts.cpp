// halctool workouts DIR: the workout catalogue of the disc root DIR, as the
// game builds it: one line per class, per workout (each in ascending id
// order), then per camera file (list order).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "platform/dvd/DVD.h"
#include "tools/halctool/HalcTool.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// A field of the listing: an empty text shows as "".
std::string Field(const String& text) { return text.Length() == 0 ? std::string("\"\"") : std::string(text.c_str()); }

// Sets the given folder as the disc root, brings up the file layers and the workout manager, and
// prints what the manager collects. The order of the setup matters: the root, the shortcuts and
// the data device are in place before the manager's Init, so its reads can go through them.
int WorkoutsCommand(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("workouts");
    std::error_code error;
    if (!std::filesystem::is_directory(argv[0], error)) return halctool::Fail("'%s' is no folder", argv[0]);
    // An absolute path keeps the root independent of the working directory.
    const std::filesystem::path root = std::filesystem::absolute(argv[0], error);
    DVDSetRoot(root.c_str());
    FileSystem* fileSystem = FileSystem::Instance();
    GameShortcuts::SetAll(fileSystem);
    DataFileSystem::Instance()->Init();
    fileSystem->AddFileDevice(new DataFileDevice(), 1);

    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    std::vector<CData::ClassInfo> classes;
    manager->CollectAllClasses(classes);
    for (const CData::ClassInfo& c : classes) {
        std::printf("class %s %d %s %s %s\n", Field(c.classID).c_str(), c.priority, Field(c.character).c_str(),
                    Field(c.environment).c_str(), Field(c.directory).c_str());
    }
    std::vector<CData::WorkoutMetaInfo> workouts;
    manager->CollectAllWorkouts(workouts);
    for (const CData::WorkoutMetaInfo& w : workouts) {
        // The loaded info belongs to this loop and is freed before the next workout is loaded, so
        // only one is held at a time.
        std::unique_ptr<CData::WorkoutInfo> info(manager->LoadWorkoutInfo(w.workoutID));
        // Four dashes take the place of the four numbers when the info cannot be loaded, so the
        // directory stays in its column.
        std::string numbers = "- - - -";
        if (info != nullptr) {
            size_t steps = 0;
            // Steps are the animations of all sequences together: sequences of 3, 5 and 4 give 12.
            for (const CData::SequenceInfo* sequence : info->sequences) steps += sequence->animations.size();
            char text[96];
            // Nine significant digits are enough to bring back a 32-bit float exactly, and %g
            // drops trailing zeros, so 128 prints as "128".
            std::snprintf(text, sizeof text, "%.9g %zu %zu %zu", double(info->baseBPM), info->sequences.size(), steps,
                          info->cameras.size());
            numbers = text;
        }
        std::printf("workout %s %s %d %s %s\n", Field(w.workoutID).c_str(), Field(w.classID).c_str(),
                    w.fitnessTestCategory, numbers.c_str(), Field(w.directory).c_str());
    }
    for (const WorkoutManager::SCameraInfo& camera : manager->GetCameraFiles()) {
        std::printf("camera %s %s %d\n", Field(camera.category).c_str(), Field(camera.name).c_str(), camera.loop);
    }
    // Exit comes after the camera loop, the last use of the manager.
    manager->Exit();
    return 0;
}

}  // namespace

HALCTOOL_COMMAND("workouts",
                 "  workouts DIR      the workout catalogue of the disc root DIR: class, workout and camera lines",
                 WorkoutsCommand);
