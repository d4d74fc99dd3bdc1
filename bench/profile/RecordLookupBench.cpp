// The walks that read the player's records once per workout or calendar
// entry: the calendar's last workouts, the highest-ranking list and the goal
// filter. Each complexity row reads N log N while a record is found by a
// search; it reads N^2 (or more) when every lookup walks all the records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "profile/GoalManager.h"
#include "profile/ListManager.h"
#include "profile/PlayerProfile.h"
#include "profile/WorkoutCatalogue.h"

namespace {

using namespace EProfile;

String LookupId(int i) { return String::Create("wo_%05d", i); }

std::map<String, SCatalogueWorkout>& LookupCatalogue() {
    static std::map<String, SCatalogueWorkout> catalogue;
    return catalogue;
}

// n workouts "wo_00000".., found by a search as the game's catalogue is.
void InstallLookupCatalogue(int n) {
    std::map<String, SCatalogueWorkout>& catalogue = LookupCatalogue();
    catalogue.clear();
    for (int i = 0; i < n; ++i) {
        SCatalogueWorkout w;
        w.workoutId = LookupId(i);
        w.timeframe = 600;
        catalogue[w.workoutId] = w;
    }
    CWorkoutCatalogue::SetLookup([](const String& id, SCatalogueWorkout& out) {
        const auto found = LookupCatalogue().find(id);
        if (found == LookupCatalogue().end()) return false;
        out = found->second;
        return true;
    });
    CWorkoutCatalogue::SetCollect([](std::vector<SCatalogueWorkout>& out) {
        for (const auto& [id, w] : LookupCatalogue()) out.push_back(w);
    });
    CWorkoutCatalogue::SetWalk([](const CWorkoutCatalogue::Visit& visit) {
        for (const auto& [id, w] : LookupCatalogue()) visit(w);
    });
}

void RemoveLookupCatalogue() {
    CWorkoutCatalogue::SetLookup(nullptr);
    CWorkoutCatalogue::SetCollect(nullptr);
    CWorkoutCatalogue::SetWalk(nullptr);
}

struct RatedPlayer : CPlayerProfile {
    CWorkoutVector& Ratings() { return profile.workoutRatings; }
};

// n calendar entries of n distinct workouts, 4n records of other workouts
// (the worst case of a walk: every lookup misses).
void BM_LastWorkoutsFromCalendar(benchmark::State& state) {
    const int n = int(state.range(0));
    InstallLookupCatalogue(n);
    RatedPlayer player;
    SFocusPoints points;
    for (int i = 0; i < n; ++i) {
        player.AddToCalendar(SDate(2000 + i / 336, 1 + (i / 28) % 12, 1 + i % 28), LookupId(i), points, true, false);
    }
    for (int i = 0; i < 4 * n; ++i) player.Ratings().push_back(SWorkoutEntry{3, 1, String::Create("rec_%05d", i)});
    for (auto _ : state) {
        CWorkoutVector out;
        player.CollectLastWorkoutsFromCalendar(n, out);
        benchmark::DoNotOptimize(out.data());
    }
    RemoveLookupCatalogue();
    state.SetComplexityN(n);
}
BENCHMARK(BM_LastWorkoutsFromCalendar)->RangeMultiplier(2)->Range(1 << 6, 1 << 12)->Complexity();

// The player's own highest-ranking list over n workouts, each rated 4 or 5
// (its records in the reverse of catalogue order).
void BM_HighestRankingList(benchmark::State& state) {
    const int n = int(state.range(0));
    InstallLookupCatalogue(n);
    CPlayerProfile::CreateInstance();
    CPlayerProfile* player = CPlayerProfile::GetInstance();
    for (int i = n - 1; i >= 0; --i) player->RateWorkout(LookupId(i), 4 + i % 2);
    ListManager::CFilterBase* filter = ListManager::Instance()->filters[String("CFilterHighestRanking")];
    for (auto _ : state) {
        CWorkoutVector out;
        filter->GetValidWorkoutsForList(out);
        benchmark::DoNotOptimize(out.data());
    }
    CPlayerProfile::Release();
    RemoveLookupCatalogue();
    state.SetComplexityN(n);
}
BENCHMARK(BM_HighestRankingList)->RangeMultiplier(4)->Range(1 << 6, 1 << 10)->Complexity();

// A disc folder whose goals script asks each workout's rating.
struct RatingGoalDisc {
    RatingGoalDisc() {
        root = std::filesystem::temp_directory_path() / ("bench-rating-goals-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Common/Scripts");
        std::ofstream(root / "Common/Scripts/goals.lua")
            << "function initGoals() return { 'g' } end\n"
               "function isWorkoutValidForGoal(w, g) return GetWorkoutRating(w) > 3 end\n";
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->SetShortcut("[CommonScripts]", "[PP]/Common/Scripts");
        ScriptManager::Instance()->Init();
        CPlayerProfile::CreateInstance();
        GoalManager::Init();
    }
    ~RatingGoalDisc() {
        GoalManager::Exit();
        CPlayerProfile::Release();
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

// GetValidWorkoutsForGoal over n workouts whose script reads each rating,
// with n records in the reverse of catalogue order.
void BM_GoalWorkoutsByRating(benchmark::State& state) {
    const int n = int(state.range(0));
    InstallLookupCatalogue(n);
    {
        RatingGoalDisc disc;
        CPlayerProfile* player = CPlayerProfile::GetInstance();
        for (int i = n - 1; i >= 0; --i) player->RateWorkout(LookupId(i), 3 + i % 2);
        const String goal("g");
        for (auto _ : state) {
            CWorkoutVector out;
            GoalManager::Instance()->GetValidWorkoutsForGoal(out, goal);
            benchmark::DoNotOptimize(out.data());
        }
    }
    RemoveLookupCatalogue();
    state.SetComplexityN(n);
}
BENCHMARK(BM_GoalWorkoutsByRating)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity();

}  // namespace
