/*
 * Builds a small disc and flash in a temporary folder so that goals and lists scripts can be
 * tested against files the test writes itself. SetUp routes the script shortcuts to that folder,
 * replaces the error handlers and answers catalogue queries from the catalogue vector; it creates
 * the player last, when all of this is in place. A test then writes scripts and adds workouts
 * before it runs the code that reads them. TearDown releases the player first and then clears the
 * managers and hooks, which outlive the fixture.
 */
#pragma once
// A disc folder of the test's own with the goals and lists scripts it
// writes, a workout catalogue of its own and a fresh current player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/FatalError.h"
#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "platform/nand/NAND.h"
#include "profile/ProfileStorage.h"
#include "profile/PlayerProfile.h"
#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"

namespace profiletest {

// A static inside an inline function gives all including files the same string. The handler is a
// plain function and cannot reach the fixture, so the message is kept here.
inline std::string& FatalMessage() {
    static std::string message;
    return message;
}
// A later message overwrites an earlier one, so a test sees the last.
inline void RecordFatal(const char* message) { FatalMessage() = message; }

class ScriptDiscFixture : public testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("profile-scripts-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        DVDSetRoot(root.c_str());
        // Saves (a profile released with a save pending) stay in the test's folder.
        NANDHostReset();
        NANDHostSetRoot((root / "nand").c_str());
        ProfileStorage::AtExit();
        FileSystem* files = FileSystem::Instance();
        files->Init();
        // [PP] is the disc's root and the other two build on it, so they lead to the folders that
        // WriteGoals and WriteLists fill.
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CommonScripts]", "[PP]/Common/Scripts");
        files->SetShortcut("[Scripts]", "[PP]/wii/Scripts");
        ScriptManager::Instance()->Init();
        ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler(&IgnoreScriptError));
        FatalMessage().clear();
        previousFatal = FatalError::SetFatalErrorHandler(&RecordFatal);
        catalogue.reserve(512);  // references to entries stay valid while a test adds more
        // The hooks capture this fixture, so TearDown must remove them before the object goes
        // away. The first entry with the id wins, and out is left as it was when none matches.
        EProfile::CWorkoutCatalogue::SetLookup([this](const String& id, EProfile::SCatalogueWorkout& out) {
            for (const EProfile::SCatalogueWorkout& w : catalogue) {
                if (w.workoutId.Compare(id) == 0) {
                    out = w;
                    return true;
                }
            }
            return false;
        });
        // Appends to out and keeps what the caller already had in it.
        EProfile::CWorkoutCatalogue::SetCollect([this](std::vector<EProfile::SCatalogueWorkout>& out) {
            out.insert(out.end(), catalogue.begin(), catalogue.end());
        });
        EProfile::CWorkoutCatalogue::SetWalk([this](const EProfile::CWorkoutCatalogue::Visit& visit) {
            for (const EProfile::SCatalogueWorkout& w : catalogue) visit(w);
        });
        EProfile::CPlayerProfile::CreateInstance();
    }
    void TearDown() override {
        // Goes first because releasing a player with a save pending still needs the storage and
        // the flash folder.
        EProfile::CPlayerProfile::Release();
        GoalManager::Exit();
        // The managers are shared by all tests in the process, so their contents are emptied by
        // hand, or the next test would find this one's goals.
        GoalManager::Instance()->goals.clear();
        ListManager::Exit();
        ListManager::Instance()->lists.clear();
        ListManager::Instance()->useReceivedStatistics = false;
        EProfile::CWorkoutCatalogue::SetLookup(nullptr);
        EProfile::CWorkoutCatalogue::SetCollect(nullptr);
        EProfile::CWorkoutCatalogue::SetWalk(nullptr);
        FatalError::SetFatalErrorHandler(previousFatal);
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        std::filesystem::remove_all(root);
    }

    static void IgnoreScriptError(const char*) {}

    // Replaces a file of the same name. The stream is a temporary that closes at the end of its
    // statement, so the text is in the file on return.
    void WriteDisc(const std::string& name, const std::string& text) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteGoals(const std::string& text) { WriteDisc("Common/Scripts/goals.lua", text); }
    void WriteLists(const std::string& text) { WriteDisc("wii/Scripts/lists.lua", text); }

    // The new entry has just its id set; the caller fills in the rest through the reference. That
    // reference holds up to the 512 reserved entries, as a 513th would move the vector's storage.
    EProfile::SCatalogueWorkout& AddWorkout(const std::string& id) {
        catalogue.emplace_back();
        catalogue.back().workoutId = id.c_str();
        return catalogue.back();
    }
    static EProfile::CPlayerProfile* Player() { return EProfile::CPlayerProfile::GetInstance(); }
    static std::vector<std::string> Ids(const EProfile::CWorkoutVector& entries) {
        std::vector<std::string> ids;
        for (const EProfile::SWorkoutEntry& e : entries) ids.push_back(e.workoutId.c_str());
        return ids;
    }

    std::filesystem::path root;
    std::vector<EProfile::SCatalogueWorkout> catalogue;
    FatalError::Handler previousFatal = nullptr;
};

}  // namespace profiletest
