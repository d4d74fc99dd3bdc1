#pragma once
// The game data the providers read, made by the test: a disc of its own with
// classes and workouts read by the catalogue's loaders, the goals and lists
// scripts it writes, the flash stand-in in its folder, a fresh current
// player, and the console clock on a chosen day. Plus the movie of
// ProviderMovieFixture for the answers.
#include <filesystem>
#include <string>

#include "base/core/FatalError.h"
#include "base/scripting/ScriptManager.h"
#include "platform/nand/NAND.h"
#include "platform/os/OSTime.h"
#include "profile/GoalManager.h"
#include "profile/ListManager.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "profile/WorkoutCatalogue.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/ui/ProviderMovieFixture.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace provider_test {

// The scripts' top level runs before the tables the managers export exist:
// categories and filters are spelled out. Goals "g_cardio" (Cardio then Balance; background of class "c_yoga") and
// "g_strength" (UpperStrength, LowerStrength; a background class no disc
// has), the first listed first. A workout serves a goal when its id starts
// with the goal's prefix.
inline const char* kWorldGoals = R"(
local goals = {
  g_cardio = {desc = "goal_cardio_desc", first = 0, second = 2,
              daily1 = 10, daily2 = 5, reach1 = 100, reach2 = 50, background = "c_yoga", prefix = "w_"},
  g_strength = {desc = "goal_strength_desc", first = 3, second = 5,
                daily1 = 20, daily2 = 10, reach1 = 200, reach2 = 80,
                background = "c_gone", prefix = "s_"},
}
function initGoals() return {"g_cardio", "g_strength"} end
function getGoalDescKey(id) return goals[id] and goals[id].desc end
function getFirstFitnessFocus(id) return goals[id] and goals[id].first or 0 end
function getFirstFitnessFocusDailyPoints(id) return goals[id] and goals[id].daily1 or 0 end
function getFirstFitnessFocusValueToReach(id) return goals[id] and goals[id].reach1 or 0 end
function getSecondFitnessFocus(id) return goals[id] and goals[id].second or 0 end
function getSecondFitnessFocusDailyPoints(id) return goals[id] and goals[id].daily2 or 0 end
function getSecondFitnessFocusValueToReach(id) return goals[id] and goals[id].reach2 or 0 end
function getBackgroundClassID(id) return goals[id] and goals[id].background end
function isWorkoutValidForGoal(workout, id)
  return goals[id] ~= nil and string.sub(workout, 1, string.len(goals[id].prefix)) == goals[id].prefix
end
)";

// Lists "l_empty" (a filter no workout passes), "l_short" and "l_move", in
// that order.
inline const char* kWorldLists = R"(
local lists = {
  l_empty = {key = "list_empty", filter = "CFilterHighestRanking"},
  l_short = {key = "list_short", filter = "CFilterShorties"},
  l_move = {key = "list_move", filter = "CFilterMoveSupport"},
}
function initLists() return {"l_empty", "l_short", "l_move"} end
function getListNameKey(id) return lists[id] and lists[id].key end
function getFilter(id) return lists[id] and lists[id].filter or "" end
)";

class ProviderWorldTest : public ProviderMovieTestOn<files_test::DiscFixture> {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        FileSystem* files = FileSystem::Instance();
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        files->SetShortcut("[CommonScripts]", "[PP]/Common/Scripts");
        files->SetShortcut("[Scripts]", "[PP]/wii/Scripts");
        NANDHostReset();
        NANDHostSetRoot((root / "nand").c_str());
        ProfileStorage::AtExit();
        ScriptManager::Instance()->Init();
        ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler(&IgnoreScriptError));
        previousFatal = FatalError::SetFatalErrorHandler(&IgnoreScriptError);
        EProfile::CWorkoutCatalogue::SetLookup(&FindInCatalogue);
        EProfile::CWorkoutCatalogue::SetCollect(&CollectCatalogue);
        profiletest::SetToday(2011, 3, 15);
        Write("Common/Scripts/goals.lua", kWorldGoals);
        Write("wii/Scripts/lists.lua", kWorldLists);
    }
    void TearDown() override {
        EProfile::CPlayerProfile::Release();
        GoalManager::Exit();
        GoalManager::Instance()->goals.clear();
        ListManager::Exit();
        ListManager::Instance()->lists.clear();
        ListManager::Instance()->useReceivedStatistics = false;
        WorkoutManager::Instance()->Exit();
        EProfile::CWorkoutCatalogue::SetLookup(nullptr);
        EProfile::CWorkoutCatalogue::SetCollect(nullptr);
        FatalError::SetFatalErrorHandler(previousFatal);
        ScriptManager::Instance()->Exit();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        OSSetVirtualTime(false);
        DiscFixture::TearDown();
    }

    void Write(const std::string& name, const std::string& text) {
        WriteFile(name, files_test::Bytes(text.begin(), text.end()));
    }
    // A class folder below the classes' root; extra goes inside the element.
    void Class(const std::string& id, int priority, const std::string& extra = "") {
        Write("common/Classes/" + id + "/cl_definition.xml",
              "<C classID=\"" + id + "\" priority=\"" + std::to_string(priority) + "\">" + extra + "</C>");
    }
    // A workout folder; extra goes inside the meta element (points, length...).
    void Workout(const std::string& id, const std::string& cls, const std::string& extra = "") {
        Write("common/Workouts/" + id + "/wo_meta.xml",
              "<Meta classID=\"" + cls + "\" workoutID=\"" + id + "\">" + extra + "</Meta>");
    }
    void FitnessTest(const std::string& id, const std::string& cls, const char* category) {
        Workout(id, cls, "<Timeframe>300</Timeframe>");
        Write("common/Workouts/" + id + "/wo_fitnesstest.xml",
              std::string("<F category=\"") + category +
                  "\" object_name_key=\"obj_" + id + "\" result_screen=\"Default\"><ValuesToReach>"
                  "<Value age=\"99\" value_male=\"12\" value_female=\"10\"/></ValuesToReach></F>");
    }
    // Reads the disc's catalogue and scripts, then makes the player.
    void Start() {
        WorkoutManager::Instance()->Init();
        GoalManager::Init();
        ListManager::Init();
        EProfile::CPlayerProfile::CreateInstance();
    }
    static EProfile::CPlayerProfile* Profile() { return EProfile::CPlayerProfile::GetInstance(); }

    static void IgnoreScriptError(const char*) {}
    static bool FindInCatalogue(const String& workoutId, EProfile::SCatalogueWorkout& out) {
        CData::WorkoutMetaInfo meta;
        if (!WorkoutManager::Instance()->GetWorkoutById(workoutId, meta)) return false;
        EProfile::CatalogueWorkoutFromMeta(meta, out);
        return true;
    }
    static void CollectCatalogue(std::vector<EProfile::SCatalogueWorkout>& out) {
        std::vector<CData::WorkoutMetaInfo> all;
        WorkoutManager::Instance()->CollectAllWorkouts(all);
        for (const CData::WorkoutMetaInfo& meta : all) {
            out.emplace_back();
            EProfile::CatalogueWorkoutFromMeta(meta, out.back());
        }
    }

    FatalError::Handler previousFatal = nullptr;
};

}  // namespace provider_test
