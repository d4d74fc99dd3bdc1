#pragma once
// The catalogue of everything a player can train: every workout (its
// metadata) and every class found in the disc's content folders, keyed by id,
// the camera animation files by category, and the running workout.
//
// Init runs on a start-up worker while other threads look things up: every
// function that reads or changes the maps takes the catalogue lock; callers
// only ever get copies (except Access..., for the catalogue's own use).
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"
#include "workout/data/ClassInfo.h"

class Workout;
namespace CData {
class WorkoutInfo;
class WorkoutMetaInfo;
}  // namespace CData

class WorkoutManager : public Singleton<WorkoutManager, 4> {
public:
    struct SCameraInfo {
        String fileName;  // with extension
        String name;      // without extension
        String category;  // "extro_cams", "intro_cams", "move_cams" or "still_cams"
        int loop = 1;     // 0 for the "still" category
    };

    ~WorkoutManager() override;

    // Sets the content shortcuts, reads the classes and workouts, lists the
    // camera files and the environment and character folders.
    void Init();
    // Free, then removes the shortcuts except "[PD]" and "[WO_CAM]".
    void Exit();
    // Deletes every class and workout record.
    void Free();

    // Every class below "[WO_CLASS]", then every workout below "[WOP]", in
    // path order; the first of an id stays.
    void LoadLocalContent();
    void LoadDLContent(bool update);  // no downloadable content here
    void RequestOnlineContent();      // nothing to request
    void UpdateDLContent();

    // New records (the caller owns them); null when the file does not open
    // or does not load.
    CData::ClassInfo* LoadClass(const String& path) const;
    CData::WorkoutMetaInfo* LoadWorkout(const String& path) const;
    // Reads the fitness test into record when the file exists.
    void LoadFitnessTest(const String& path, CData::WorkoutMetaInfo* record) const;
    // "wo_definition.xml" of a workout folder (with or without a final "/").
    // A workout id is accepted too: when the folder holds no definition and
    // the catalogue has a workout of that id, its folder is read.
    CData::WorkoutInfo* LoadWorkoutInfo(const String& directory) const;

    // True when the catalogue took ownership; an id already present is
    // refused unless replace is set and the present entry is not local.
    bool AddClass(CData::ClassInfo* classInfo, bool replace);
    bool AddWorkout(CData::WorkoutMetaInfo* workout, bool replace);
    // A class that may be offered: not null and not of external content
    // (content type 2).
    bool IsValid(const CData::ClassInfo* classInfo) const {
        return classInfo != nullptr && classInfo->contentType != 2;
    }

    // No lock: for callers inside the catalogue.
    CData::ClassInfo* AccessClassById(const String& id);
    CData::WorkoutMetaInfo* AccessWorkoutById(const String& id);

    // Copy out; false and out untouched when the id is unknown (ids match
    // case-sensitively).
    bool GetClassById(const String& id, CData::ClassInfo& out) const;
    bool GetWorkoutById(const String& id, CData::WorkoutMetaInfo& out) const;
    // Append copies in ascending id order; the vector is not emptied first.
    void CollectAllClasses(std::vector<CData::ClassInfo>& out) const;
    void CollectAllWorkouts(std::vector<CData::WorkoutMetaInfo>& out) const;
    void CollectAllWorkoutIDs(std::vector<String>& ids) const;
    // Appends copies of the classes filter.IsValid(const CData::ClassInfo&)
    // accepts, ordered by filter(a, b) ("a before b", stable from id order).
    template <class T>
    void CollectClassesByFilter(std::vector<CData::ClassInfo>& out, const T& filter = T()) const;
    int GetNumWorkouts() const;

    // Copies of the lists Init made.
    std::vector<SCameraInfo> GetCameraFiles() const;
    std::vector<String> GetEnvironmentFolders() const;
    std::vector<String> GetCharacterFolders() const;

    // Not owned; null when no workout runs. Set by the workout scene element
    // on the loader thread (through SetCurrentWorkout), read by the script
    // natives on other threads: a reader that follows the pointer does so in
    // WithCurrentWorkout, and the element clears it before it deletes.
    std::atomic<Workout*> currentWorkout{nullptr};
    void SetCurrentWorkout(Workout* workout) {
        const std::lock_guard<std::mutex> guard(workoutLock);
        currentWorkout.store(workout);
    }
    // f(const Workout* or null), while the workout cannot be cleared.
    template <class F>
    auto WithCurrentWorkout(F f) const {
        const std::lock_guard<std::mutex> guard(workoutLock);
        return f(static_cast<const Workout*>(currentWorkout.load()));
    }

private:
    struct KeyLess {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };

    void BuildCameraFiles(std::vector<SCameraInfo>& out) const;

    mutable CriticalSection lock;
    mutable std::mutex workoutLock;  // inner to nothing: held only around one read of the workout
    std::vector<String> environmentFolders;
    std::vector<String> characterFolders;
    std::vector<SCameraInfo> cameraFiles;
    std::map<String, CData::ClassInfo*, KeyLess> classes;          // owned
    std::map<String, CData::WorkoutMetaInfo*, KeyLess> workouts;  // owned
};

template <class T>
void WorkoutManager::CollectClassesByFilter(std::vector<CData::ClassInfo>& out, const T& filter) const {
    lock.Lock();
    // Pointers are sorted, then the selected classes copied, all under the lock.
    std::vector<const CData::ClassInfo*> selected;
    for (const auto& entry : classes) {
        if (entry.second != nullptr && filter.IsValid(*entry.second)) selected.push_back(entry.second);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [&filter](const CData::ClassInfo* a, const CData::ClassInfo* b) { return filter(*a, *b); });
    out.reserve(out.size() + selected.size());
    for (const CData::ClassInfo* info : selected) out.push_back(*info);
    lock.Unlock();
}
