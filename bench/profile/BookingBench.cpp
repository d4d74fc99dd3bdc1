// Booking a workout into a full calendar, asking the goals script which
// workouts serve a goal, and filling the short-workouts list, each beside
// the reference named in its comment.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "profile/PlayerProfile.h"
#include "profile/ScriptQuery.h"
#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"

namespace {

using namespace EProfile;

SDate DayNumber(int n) { return SDate(2000 + n / 336, 1 + (n / 28) % 12, 1 + n % 28); }

std::vector<SCatalogueWorkout>& Catalogue() {
    static std::vector<SCatalogueWorkout> catalogue;
    return catalogue;
}

void InstallCatalogue(int count) {
    std::vector<SCatalogueWorkout>& catalogue = Catalogue();
    catalogue.clear();
    for (int i = 0; i < count; ++i) {
        SCatalogueWorkout w;
        w.workoutId = String::Create("wo_%04d", i);
        w.timeframe = (i * 7919) % 1200;
        w.points.Set(i % 6, 5);
        catalogue.push_back(w);
    }
    CWorkoutCatalogue::SetLookup([](const String& id, SCatalogueWorkout& out) {
        for (const SCatalogueWorkout& w : Catalogue()) {
            if (w.workoutId.Compare(id) == 0) {
                out = w;
                return true;
            }
        }
        return false;
    });
    CWorkoutCatalogue::SetCollect([](std::vector<SCatalogueWorkout>& out) {
        out.insert(out.end(), Catalogue().begin(), Catalogue().end());
    });
    CWorkoutCatalogue::SetWalk([](const CWorkoutCatalogue::Visit& visit) {
        for (const SCatalogueWorkout& w : Catalogue()) visit(w);
    });
}

// FinishWorkout with 5,000 calendar entries (each booking drops the oldest)
// beside BM_AddToCalendarFull (CalendarBench): goal at most twice its time.
void BM_FinishWorkoutFull(benchmark::State& state) {
    InstallCatalogue(1);
    CPlayerProfile profile;
    SFocusPoints points;
    int day = 0;
    for (; day < int(CCalendar::kMaxEntries); ++day) profile.AddToCalendar(DayNumber(day), "wo_0000", points, true, false);
    const String id("wo_0000");
    for (auto _ : state) profile.FinishWorkout(id, DayNumber(day++), 600.0f, true, false);
    CWorkoutCatalogue::SetLookup(nullptr);
    CWorkoutCatalogue::SetCollect(nullptr);
    CWorkoutCatalogue::SetWalk(nullptr);
}
BENCHMARK(BM_FinishWorkoutFull)->Unit(benchmark::kMicrosecond);

// A disc folder holding a goals script, for the script benchmarks.
struct ScriptDisc {
    ScriptDisc() {
        root = std::filesystem::temp_directory_path() / ("bench-goals-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Common/Scripts");
        std::ofstream(root / "Common/Scripts/goals.lua")
            << "function initGoals() return { 'g' } end\n"
               "function isWorkoutValidForGoal(w, g) return GetWorkoutFitnessCategoryPoints(w, 0) > 0 "
               "or GetWorkoutFitnessCategoryPoints(w, 5) > 0 end\n"
               "function nothing(w, g) return true end\n";
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->SetShortcut("[CommonScripts]", "[PP]/Common/Scripts");
        ScriptManager::Instance()->Init();
        CPlayerProfile::CreateInstance();
        GoalManager::Init();
    }
    ~ScriptDisc() {
        GoalManager::Exit();
        CPlayerProfile::Release();
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

// GetValidWorkoutsForGoal over 100 workouts (one script call each, which
// calls two natives) beside 100 calls of an empty script function through
// the same protocol: goal at most 1.5 times.
void BM_GetValidWorkoutsForGoal(benchmark::State& state) {
    InstallCatalogue(100);
    ScriptDisc disc;
    const String goal("g");
    for (auto _ : state) {
        CWorkoutVector out;
        GoalManager::Instance()->GetValidWorkoutsForGoal(out, goal);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GetValidWorkoutsForGoal)->Unit(benchmark::kMicrosecond);

void BM_HundredEmptyScriptCallsReference(benchmark::State& state) {
    InstallCatalogue(100);
    ScriptDisc disc;
    Script* script = GoalManager::Instance()->GetScript();
    for (auto _ : state) {
        for (const SCatalogueWorkout& w : Catalogue()) {
            benchmark::DoNotOptimize(ScriptQuery::Ask(script, "nothing", false, w.workoutId.c_str(), "g"));
        }
    }
}
BENCHMARK(BM_HundredEmptyScriptCallsReference)->Unit(benchmark::kMicrosecond);

// "CFilterShorties" over 1,000 workouts beside std::sort of a copy of the
// same catalogue by length: goal at most twice.
void BM_FilterShorties(benchmark::State& state) {
    InstallCatalogue(1000);
    ListManager::CFilterSort<ListManager::SFilterShorties> filter;
    for (auto _ : state) {
        CWorkoutVector out;
        filter.GetValidWorkoutsForList(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FilterShorties)->Unit(benchmark::kMicrosecond);

void BM_SortCatalogueReference(benchmark::State& state) {
    InstallCatalogue(1000);
    for (auto _ : state) {
        std::vector<SCatalogueWorkout> copy = Catalogue();
        std::sort(copy.begin(), copy.end(),
                  [](const SCatalogueWorkout& a, const SCatalogueWorkout& b) { return a.timeframe < b.timeframe; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortCatalogueReference)->Unit(benchmark::kMicrosecond);

}  // namespace
