/*
 * Keeps the catalogue of classes and workouts, with lists of camera files, environment folders and
 * character folders. Init sets the path shortcuts, then enumerates the content folders, loads a
 * record from each file found and stores it in a map by id. The maps own their records; a record
 * they refuse stays with the loading code, which deletes it. One lock guards the maps and lists,
 * and files are read outside it. Lookups give copies, except for the two Access methods.
 */
#include "workout/catalogue/WorkoutManager.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/PathUtil.h"
#include "base/files/PlatformPath.h"
#include "base/files/StdFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "workout/catalogue/PathHelper.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// Holds the lock for a scope, so early returns release it too. It cannot be copied, because a copy
// would unlock the section a second time.
class Locked {
public:
    explicit Locked(CriticalSection& section) : section(section) { section.Lock(); }
    ~Locked() { section.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CriticalSection& section;
};

// The targets build on [CP] and [PFP], which this table does not set, so those two must exist
// before the paths are used.
const char* const kShortcuts[][2] = {
    {"[WOP]", "[CP]/Workouts"},     {"[WO_VP]", "[CP]/ProductionData/FallbackVideos"},
    {"[WO_CHAR]", "[PFP]/Characters"}, {"[WO_ENV]", "[PFP]/Environments"},
    {"[WO_CLASS]", "[CP]/Classes"}, {"[PD]", "[CP]/ProductionData"},
    {"[WO_CAM]", "[CP]/Cameras"},
};
// Removed by Exit, in this order; "[PD]" and "[WO_CAM]" stay.
const char* const kRemovedAtExit[] = {"[WO_ENV]", "[WO_CHAR]", "[WO_CLASS]", "[WO_VP]", "[WOP]"};
const char* const kCameraCategories[] = {"extro_cams", "intro_cams", "move_cams", "still_cams"};

// Matches ignore letter case; the paths come back with "/" separators and
// sorted, so the first of an id found is the same on every host.
std::vector<String> Enumerate(const String& folder, const char* pattern, bool recursive,
                              FileUtil::FileEnumerationMode mode) {
    std::vector<String> paths = FileUtil::EnumerateFiles(folder.c_str(), pattern, recursive, mode, false);
    // Separators are unified before the sort, because a host's own separator could otherwise
    // change the order.
    for (String& path : paths) path = PathUtil::ConvertDelimiters(path, '/');
    std::sort(paths.begin(), paths.end(), [](const String& a, const String& b) { return a.Compare(b) < 0; });
    return paths;
}

// Opens and parses path, makes a record with its folder and loads it; null
// when the file does not open or the record does not load. A file that opens
// but gives no record (not XML, or its mandatory attributes missing) is named
// on standard error with what its loss means (`consequence`).
template <class Record>
Record* LoadRecord(const String& path, const char* consequence) {
    StdFile file;
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ)) return nullptr;
    XmlReader reader;
    std::unique_ptr<XmlDocument> document(reader.Read(&file, false));
    file.Close();
    if (reader.WasRefusedForRoom()) {
        std::fprintf(stderr, "WorkoutManager: \"%s\" not read: no memory for it beside the heap's reserve\n",
                     path.c_str());
        return nullptr;
    }
    // Deleted below if it does not load; otherwise the caller owns it.
    Record* record = new Record();
    record->directory = PathHelper::GetPath(path);
    if (!record->Load(document->GetRootElement())) {
        std::fprintf(stderr, "WorkoutManager: \"%s\" cannot be read; %s\n", path.c_str(), consequence);
        delete record;
        return nullptr;
    }
    return record;
}

// The enumerated path with the decoded folder written as its shortcut again.
String Reencode(const String& path, const String& decodedFolder, const char* shortcut) {
    // With decodedFolder /disc/Classes and shortcut [WO_CLASS], /disc/Classes/a/b.xml becomes
    // [WO_CLASS]/a/b.xml; a path that does not start with the folder comes back unchanged.
    if (!path.StartsWith(decodedFolder)) return path;
    return String(shortcut) + path.SubString(decodedFolder.Length(), path.Length() - decodedFolder.Length());
}

}  // namespace

WorkoutManager::~WorkoutManager() { Free(); }

void WorkoutManager::Init() {
    FileSystem* fileSystem = FileSystem::Instance();
    // The shortcuts come first, since the loads below name their folders through them.
    for (const auto& shortcut : kShortcuts) fileSystem->SetShortcut(shortcut[0], shortcut[1]);
    LoadLocalContent();
    LoadDLContent(false);
    std::vector<SCameraInfo> cameras;
    BuildCameraFiles(cameras);
    std::vector<String> environments =
        Enumerate(String("[WO_ENV]"), "*_*", true, FileUtil::FILE_ENUMERATION_DIRECTORIES);
    std::vector<String> characters =
        Enumerate(String("[WO_CHAR]"), "*_*", true, FileUtil::FILE_ENUMERATION_DIRECTORIES);
    // Replaced rather than appended, so an Exit and Init again lists each once.
    Locked locked(lock);
    // The old lists move into the locals, which were declared before the lock holder and so are
    // freed after the lock is released.
    cameraFiles.swap(cameras);
    environmentFolders.swap(environments);
    characterFolders.swap(characters);
}

void WorkoutManager::Exit() {
    Free();
    for (const char* shortcut : kRemovedAtExit) FileSystem::Instance()->RemoveShortcut(shortcut);
}

// Frees the records but keeps the camera, environment and character lists, which the next Init
// replaces. The maps end up empty, so the destructor can run this again after Exit.
void WorkoutManager::Free() {
    Locked locked(lock);
    for (auto& entry : classes) delete entry.second;
    for (auto& entry : workouts) delete entry.second;
    classes.clear();
    workouts.clear();
}

void WorkoutManager::LoadLocalContent() {
    FileSystem* fileSystem = FileSystem::Instance();
    const String classFolder = fileSystem->DecodePath(String("[WO_CLASS]"));
    for (const String& found :
         Enumerate(classFolder, CData::ClassInfo::s_Filename.c_str(), true, FileUtil::FILE_ENUMERATION_FILES)) {
        CData::ClassInfo* classInfo = LoadClass(Reencode(found, classFolder, "[WO_CLASS]"));
        if (classInfo == nullptr) continue;
        classInfo->isLocal = true;
        // Nothing is replaced here: of two files with one id the first in sorted order stays, and
        // the refused record is deleted because the map did not take it.
        if (!AddClass(classInfo, false)) delete classInfo;
    }
    const String workoutFolder = fileSystem->DecodePath(String("[WOP]"));
    for (const String& found : Enumerate(workoutFolder, CData::WorkoutMetaInfo::s_Filename.c_str(), true,
                                         FileUtil::FILE_ENUMERATION_FILES)) {
        CData::WorkoutMetaInfo* workout = LoadWorkout(Reencode(found, workoutFolder, "[WOP]"));
        if (workout == nullptr) continue;
        workout->isLocal = true;
        if (!AddWorkout(workout, false)) delete workout;
    }
}

void WorkoutManager::LoadDLContent(bool) {}

void WorkoutManager::RequestOnlineContent() {}

void WorkoutManager::UpdateDLContent() { LoadDLContent(true); }

void WorkoutManager::BuildCameraFiles(std::vector<SCameraInfo>& out) const {
    const String root = FileSystem::Instance()->DecodePath(String("[WO_CAM]"));
    const FileUtil::FileEnumerationMode files = FileUtil::FILE_ENUMERATION_FILES;
    for (const char* category : kCameraCategories) {
        const String name(category);
        // Only still_cams contains "still" and gets loop 0; the other three categories get 1.
        const int loop = name.FindNoCase(String("still"), 0) >= 0 ? 0 : 1;
        std::vector<String> found = Enumerate(PlatformPath::Decode(root) + "/" + name, "*.mrw", false, files);
        const std::vector<String> content = Enumerate(String("[GCP]/Cameras/") + name, "*.mrw", false, files);
        found.insert(found.end(), content.begin(), content.end());
        // The root without PlatformPath::Decode is a fallback, tried only when the decoded folder
        // and [GCP] both gave nothing.
        if (found.empty()) found = Enumerate(root + "/" + name, "*.mrw", false, files);
        for (const String& path : found) {
            SCameraInfo camera;
            camera.fileName = PathUtil::GetFileName(path);
            camera.name = PathUtil::StripExtension(camera.fileName);
            camera.category = name;
            camera.loop = loop;
            out.push_back(camera);
        }
    }
}

CData::ClassInfo* WorkoutManager::LoadClass(const String& path) const {
    return LoadRecord<CData::ClassInfo>(path, "its class is left out");
}

CData::WorkoutMetaInfo* WorkoutManager::LoadWorkout(const String& path) const {
    CData::WorkoutMetaInfo* workout = LoadRecord<CData::WorkoutMetaInfo>(path, "its workout is left out");
    if (workout != nullptr) {
        // The directory from GetPath ends in "/", so the file name can be joined on directly.
        LoadFitnessTest(workout->directory + CData::WorkoutMetaInfo::s_FitnessTestFilename, workout);
    }
    return workout;
}

void WorkoutManager::LoadFitnessTest(const String& path, CData::WorkoutMetaInfo* record) const {
    if (record == nullptr || !FileSystem::Instance()->FileExists(path.c_str())) return;
    StdFile file;
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ)) return;
    XmlReader reader;
    std::unique_ptr<XmlDocument> document(reader.Read(&file, false));
    file.Close();
    if (reader.WasRefusedForRoom()) {
        std::fprintf(stderr, "WorkoutManager: \"%s\" not read: no memory for it beside the heap's reserve\n",
                     path.c_str());
    }
    record->LoadFitnessTest(document->GetRootElement());  // no test: not a fitness test
}

CData::WorkoutInfo* WorkoutManager::LoadWorkoutInfo(const String& directory) const {
    const auto definitionIn = [](const String& folder) {
        String path(folder);
        if (!path.EndsWith(String("/"))) path.Append("/");
        return path + CData::WorkoutInfo::s_Filename;
    };
    // The argument is tried as a folder first; only when it holds no definition file is it looked
    // up as a workout id, and an unknown id gives null.
    String path = definitionIn(directory);
    if (!FileSystem::Instance()->FileExists(path.c_str())) {
        // Callers hand in a workout id where a folder is wanted.
        String folder;
        {
            Locked locked(lock);
            auto it = workouts.find(directory);
            if (it == workouts.end()) return nullptr;
            // Copied out while locked, because the record may be deleted once the lock is
            // released; the file is then read without holding it.
            folder = it->second->directory;
        }
        path = definitionIn(folder);
    }
    return LoadRecord<CData::WorkoutInfo>(path, "its workout cannot be played");
}

bool WorkoutManager::AddClass(CData::ClassInfo* classInfo, bool replace) {
    // True means the map now owns the record; on false the caller still does and must delete it. A
    // record with containsClasses set is refused whatever replace says.
    if (classInfo == nullptr || classInfo->containsClasses) return false;
    Locked locked(lock);
    auto it = classes.find(classInfo->classID);
    if (it == classes.end()) {
        classes.emplace(classInfo->classID, classInfo);
        return true;
    }
    // An entry with contentType 0 stays even when replace is true; only entries of another type
    // give way.
    if (!replace || it->second->contentType == 0) return false;
    delete it->second;
    it->second = classInfo;
    return true;
}

// Follows the ownership and replacement rules of AddClass, but without its containsClasses test.
bool WorkoutManager::AddWorkout(CData::WorkoutMetaInfo* workout, bool replace) {
    if (workout == nullptr) return false;
    Locked locked(lock);
    auto it = workouts.find(workout->GetWorkoutID());
    if (it == workouts.end()) {
        workouts.emplace(workout->GetWorkoutID(), workout);
        return true;
    }
    if (!replace || it->second->contentType == 0) return false;
    delete it->second;
    it->second = workout;
    return true;
}

// Returns the map's own record, not a copy, and takes no lock. The pointer is good until Free runs
// or AddClass replaces the entry; GetClassById copies under the lock instead.
CData::ClassInfo* WorkoutManager::AccessClassById(const String& id) {
    auto it = classes.find(id);
    return it != classes.end() ? it->second : nullptr;
}

CData::WorkoutMetaInfo* WorkoutManager::AccessWorkoutById(const String& id) {
    auto it = workouts.find(id);
    return it != workouts.end() ? it->second : nullptr;
}

bool WorkoutManager::GetClassById(const String& id, CData::ClassInfo& out) const {
    Locked locked(lock);
    auto it = classes.find(id);
    if (it == classes.end()) return false;
    // Copied before the lock is released; for an unknown id, out is left untouched.
    out = *it->second;
    return true;
}

bool WorkoutManager::GetWorkoutById(const String& id, CData::WorkoutMetaInfo& out) const {
    Locked locked(lock);
    auto it = workouts.find(id);
    if (it == workouts.end()) return false;
    out = *it->second;
    return true;
}

void WorkoutManager::CollectAllClasses(std::vector<CData::ClassInfo>& out) const {
    Locked locked(lock);
    // The records are added after whatever out already holds; it is not cleared first.
    out.reserve(out.size() + classes.size());
    for (const auto& entry : classes) out.push_back(*entry.second);
}

void WorkoutManager::CollectAllWorkouts(std::vector<CData::WorkoutMetaInfo>& out) const {
    Locked locked(lock);
    out.reserve(out.size() + workouts.size());
    for (const auto& entry : workouts) out.push_back(*entry.second);
}

void WorkoutManager::CollectAllWorkoutIDs(std::vector<String>& ids) const {
    Locked locked(lock);
    ids.reserve(ids.size() + workouts.size());
    for (const auto& entry : workouts) ids.push_back(entry.first);
}

int WorkoutManager::GetNumWorkouts() const {
    Locked locked(lock);
    return int(workouts.size());
}

std::vector<WorkoutManager::SCameraInfo> WorkoutManager::GetCameraFiles() const {
    Locked locked(lock);
    // The returned copy is made before the lock holder is destroyed, so a concurrent Init cannot
    // swap the list halfway through.
    return cameraFiles;
}

std::vector<String> WorkoutManager::GetEnvironmentFolders() const {
    Locked locked(lock);
    return environmentFolders;
}

std::vector<String> WorkoutManager::GetCharacterFolders() const {
    Locked locked(lock);
    return characterFolders;
}
