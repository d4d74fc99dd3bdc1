/*
 * Brings up the parts of the program that player profiles need, on a disc folder of the host, and
 * takes them down again. Open starts files, scripts, textures and workouts before it creates the
 * profile, whose catalogue reaches the workouts through callbacks into WorkoutManager. All of this
 * is process-wide state, which the destructor unwinds. SetFlash points the NAND at a host folder,
 * and SetToday moves the virtual clock to a given date.
 */
#include "tools/halctool/ProfileSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/core/FatalError.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/scripting/ScriptManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "platform/nand/NAND.h"
#include "platform/os/OSTime.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"
#include "tools/halctool/HalcTool.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace halctool {

namespace {

// Ends the process with status 1, the tool's bad-input status, so a fatal error does not return to
// the code that raised it.
void FatalExit(const char* message) {
    std::fprintf(stderr, "halctool: %s\n", message);
    std::exit(1);
}

void IgnoreScriptError(const char*) {}

// The banner pictures are the disc's own files already.
String SamePath(const String& path) { return path; }
TextureManager::PlatformPathCallback samePath{&SamePath};

}  // namespace

// A path that is no folder returns false before any global state is touched.
bool ProfileSession::Open(const char* discRoot) {
    std::error_code error;
    if (!std::filesystem::is_directory(discRoot, error)) {
        Fail("'%s' is no folder", discRoot);
        return false;
    }
    FatalError::SetFatalErrorHandler(&FatalExit);
    ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler(&IgnoreScriptError));
    // Made absolute so that a later change of working directory does not move the disc.
    const std::filesystem::path root = std::filesystem::absolute(discRoot, error);
    DVDSetRoot(root.c_str());
    FileSystem* fileSystem = FileSystem::Instance();
    GameShortcuts::SetAll(fileSystem);
    DataFileSystem::Instance()->Init();
    fileSystem->AddFileDevice(new DataFileDevice(), 1);
    ScriptManager::Instance()->Init();
    // The save storage's check builds the save banner from the disc's pictures.
    TextureManager::Instance()->Init();
    TextureManager::Instance()->SetPlatformPathCallback(&samePath);
    WorkoutManager::Instance()->Init();
    // An unknown id returns false and leaves out as it was.
    EProfile::CWorkoutCatalogue::SetLookup([](const String& id, EProfile::SCatalogueWorkout& out) {
        CData::WorkoutMetaInfo meta;
        if (!WorkoutManager::Instance()->GetWorkoutById(id, meta)) return false;
        EProfile::CatalogueWorkoutFromMeta(meta, out);
        return true;
    });
    // Appends to out without clearing it; each entry is filled in place.
    EProfile::CWorkoutCatalogue::SetCollect([](std::vector<EProfile::SCatalogueWorkout>& out) {
        std::vector<CData::WorkoutMetaInfo> all;
        WorkoutManager::Instance()->CollectAllWorkouts(all);
        for (const CData::WorkoutMetaInfo& meta : all) {
            out.emplace_back();
            EProfile::CatalogueWorkoutFromMeta(meta, out.back());
        }
    });
    EProfile::CPlayerProfile::CreateInstance();
    GoalManager::Init();
    ListManager::Init();
    return true;
}

void ProfileSession::SetFlash(const char* folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    NANDHostSetRoot(std::filesystem::absolute(folder, ignored).c_str());
}

// Takes exactly eight digits, YYYYMMDD. The digit check comes first because sscanf alone would
// accept signs and spaces. False leaves the clock alone.
bool ProfileSession::SetToday(const char* text) {
    if (std::strlen(text) != 8) return false;
    int year = 0, month = 0, day = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    if (std::sscanf(text, "%4d%2d%2d", &year, &month, &day) != 3 || year < 2000 || month < 1 || month > 12) return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    // Days from 2000-01-01 (the console clock's start) to the civil date.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years are counted from March, so a leap day falls at the year's end. For 20000101, y is
    // 1999, era 4, yoe 399 and doy 306; the sum is 730425, which gives day 0.
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 730425;
    OSSetVirtualTime(true);
    // The advance is relative, so the current time is subtracted to land on noon of the day.
    OSAdvanceVirtualTime(OSSecondsToTicks(days * 86400 + 12 * 3600) - OSGetTime());
    return true;
}

// The profile goes before the managers it was created on, and the catalogue callbacks are cleared
// before the WorkoutManager they call exits.
ProfileSession::~ProfileSession() {
    EProfile::CPlayerProfile::Release();
    ListManager::Exit();
    GoalManager::Exit();
    EProfile::CWorkoutCatalogue::SetLookup(nullptr);
    EProfile::CWorkoutCatalogue::SetCollect(nullptr);
    WorkoutManager::Instance()->Exit();
    ProfileStorage::AtExit();
    TextureManager::Instance()->SetPlatformPathCallback(nullptr);
    TextureManager::Instance()->Exit();
}

}  // namespace halctool
