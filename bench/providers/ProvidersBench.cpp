// The data providers beside what they stand on, each pair in the same run:
// the class answer of a 100-workout class ("Classes" with its id) beside the
// same object tree built with bare ASObject/ASArray calls (goal: at most 2x);
// the statistics overview of a 1,000-entry month beside the profile's plain
// overview walk of that month (at most 2x); the date provider at year 2400
// beside 1990 (at most 1.2x: the day count does not walk the years); the
// class tab of n classes and one class of n rated workouts, each with its
// complexity fit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/vesk/VeskBenchMemory.h"
#include "profile/PlayerProfile.h"
#include "profile/WorkoutCatalogue.h"
#include "tests/platform/swf/TestMovie.h"
#include "ui/DataProviderClasses.h"
#include "ui/DataProviderDate.h"
#include "ui/DataProviderStatistics.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"
#include "ui_middleware/NativeObject.h"
#include "ui_middleware/PlayerPrivate.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// Hands the provider being bound to the middleware, and deletes it back.
class ProvidersFactory : public vesk::Factory {
public:
    vesk::DataProvider* MakeDataProvider(vesk::Player*, const char16_t*) const override { return next; }
    void Delete(vesk::DataProvider* provider) const override { delete provider; }
    mutable vesk::DataProvider* next = nullptr;
};

bool ProvidersFind(const String& workoutId, EProfile::SCatalogueWorkout& out) {
    CData::WorkoutMetaInfo meta;
    if (!WorkoutManager::Instance()->GetWorkoutById(workoutId, meta)) return false;
    EProfile::CatalogueWorkoutFromMeta(meta, out);
    return true;
}

// A started engine with one empty movie, a catalogue of class "c_big" with
// 100 workouts and a player whose March 2011 holds 1,000 bookings of them.
struct ProvidersSession {
    ProvidersSession() {
        vesk_bench::UseHostMemory();
        vesk::Engine::SetFactory(&factory);
        vesk::Engine::Start();
        movie = swftest::TestMovie(640, 480).ShowFrame().Finish();
        player = new vesk::Player;
        player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false);

        auto* cls = new CData::ClassInfo();
        cls->classID = "c_big";
        cls->priority = 1;
        WorkoutManager::Instance()->AddClass(cls, false);
        for (int i = 0; i < 100; ++i) {
            auto* meta = new CData::WorkoutMetaInfo();
            meta->classID = "c_big";
            meta->workoutID = String::Create("wo_%03d", i);
            meta->directory = String::Create("[WOP]/wo_%03d/", i);
            meta->cardio = i % 7;
            meta->balance = i % 5;
            meta->timeframe = 300 + i;
            meta->intensities = {1, 2, 3};
            WorkoutManager::Instance()->AddWorkout(meta, false);
        }
        EProfile::CWorkoutCatalogue::SetLookup(&ProvidersFind);
        EProfile::CPlayerProfile::CreateInstance();
        EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
        for (int i = 0; i < 1000; ++i) {
            EProfile::SFocusPoints points;
            points.Set(i % 6, 1 + i % 9);
            profile->AddToCalendar(EProfile::SDate(2011, 3, 1 + i * 28 / 1000), String::Create("wo_%03d", i % 100),
                                   points, true, false);
        }
    }
    ~ProvidersSession() {
        for (vesk::NativeObject* binding : bindings) vesk::NativeObject::Factory::Destroy(binding);
        objects.clear();
        delete player;
        vesk::Engine::Shutdown();
        vesk::Engine::SetFactory(nullptr);
        EProfile::CPlayerProfile::Release();
        EProfile::CWorkoutCatalogue::SetLookup(nullptr);
        WorkoutManager::Instance()->Free();
    }
    template <typename Provider>
    Provider* Bind(Provider* provider) {
        factory.next = provider;
        objects.emplace_back(player);
        vesk::ASValue name(player);
        name.Set(u"provider");
        bindings.push_back(vesk::DataProviderPrivate::Create(player, objects.back(), 1, &name));
        factory.next = nullptr;
        return provider;
    }
    vesk::ASArray Params(const std::vector<double>& numbers, const char16_t* text = nullptr) {
        vesk::ASArray array(player);
        vesk::ASValue value(player);
        if (text != nullptr) {
            value.Set(text);
            array.Push(value);
        }
        for (double n : numbers) {
            value.Set(n);
            array.Push(value);
        }
        return array;
    }

    ProvidersFactory factory;
    swftest::Bytes movie;
    vesk::Player* player = nullptr;
    std::vector<vesk::ASObject> objects;
    std::vector<vesk::NativeObject*> bindings;
};

void BM_ClassWith100Workouts(benchmark::State& state) {
    ProvidersSession s;
    DataProviderClasses* provider = s.Bind(new DataProviderClasses());
    vesk::PlayerLock lock(s.player->GetPrivate());
    vesk::ASArray params(s.player);
    vesk::ASValue value(s.player);
    value.Set(u"Classes");
    params.Push(value);
    value.Set(u"c_big");
    params.Push(value);
    for (auto _ : state) benchmark::DoNotOptimize(provider->Request(0, 0, params).data.GetObject());
}
BENCHMARK(BM_ClassWith100Workouts)->Unit(benchmark::kMicrosecond);

// The "Classes" tab over n classes of one workout each, every workout rated
// by the player: the counts come from one reading of the catalogue, so the
// answer grows as n log n (complexity fit over n).
void BM_ClassesTabOfNClasses(benchmark::State& state) {
    ProvidersSession s;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* cls = new CData::ClassInfo();
        cls->classID = String::Create("c_%05d", i);
        WorkoutManager::Instance()->AddClass(cls, false);
        auto* meta = new CData::WorkoutMetaInfo();
        meta->classID = cls->classID;
        meta->workoutID = String::Create("w_%05d", i);
        WorkoutManager::Instance()->AddWorkout(meta, false);
        EProfile::CPlayerProfile::GetInstance()->RateWorkout(meta->workoutID, 1 + i % 5);
    }
    DataProviderClasses* provider = s.Bind(new DataProviderClasses());
    vesk::PlayerLock lock(s.player->GetPrivate());
    vesk::ASArray params(s.player);
    vesk::ASValue value(s.player);
    value.Set(u"Classes");
    params.Push(value);
    for (auto _ : state) benchmark::DoNotOptimize(provider->Request(0, 0, params).data.GetObject());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClassesTabOfNClasses)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity()->Unit(
    benchmark::kMillisecond);

// One class of n workouts, every workout rated by the player ("Classes" with
// the class id): each workout's record is one search of the records sorted
// once (complexity fit over n).
void BM_ClassOfNRatedWorkouts(benchmark::State& state) {
    ProvidersSession s;
    const int n = int(state.range(0));
    auto* cls = new CData::ClassInfo();
    cls->classID = "c_rated";
    WorkoutManager::Instance()->AddClass(cls, false);
    for (int i = 0; i < n; ++i) {
        auto* meta = new CData::WorkoutMetaInfo();
        meta->classID = "c_rated";
        meta->workoutID = String::Create("w_%05d", i);
        WorkoutManager::Instance()->AddWorkout(meta, false);
        EProfile::CPlayerProfile::GetInstance()->RateWorkout(meta->workoutID, 1 + i % 5);
    }
    DataProviderClasses* provider = s.Bind(new DataProviderClasses());
    vesk::PlayerLock lock(s.player->GetPrivate());
    vesk::ASArray params(s.player);
    vesk::ASValue value(s.player);
    value.Set(u"Classes");
    params.Push(value);
    value.Set(u"c_rated");
    params.Push(value);
    for (auto _ : state) benchmark::DoNotOptimize(provider->Request(0, 0, params).data.GetObject());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClassOfNRatedWorkouts)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity()->Unit(
    benchmark::kMillisecond);

// Reference: the same tree, one object with 100 workout objects of 18
// members each, with bare calls.
void BM_ClassWith100Workouts_Reference(benchmark::State& state) {
    ProvidersSession s;
    vesk::Player* p = s.player;
    vesk::PlayerLock lock(p->GetPrivate());
    static const char* const kText[] = {"BaseDir", "ClassID", "WorkoutID"};
    static const char* const kNumbers[] = {"Balance",       "Flexibility",   "Cardio",       "UpperStrength",
                                           "LowerStrength", "CoreStrength",  "FitnessLevel", "TimeFrame"};
    for (auto _ : state) {
        vesk::ASArray answer(p);
        vesk::ASObject item(p);
        vesk::ASArray workouts(p);
        for (int i = 0; i < 100; ++i) {
            vesk::ASObject w(p);
            vesk::ASValue v(p);
            for (const char* name : kText) {
                v.Set(u"[WOP]/wo_000/");
                w.SetVariable(name, v);
            }
            for (const char* name : kNumbers) {
                v.Set(double(i));
                w.SetVariable(name, v);
            }
            v.Set(false);
            w.SetVariable("MoveSupport", v);
            w.SetVariable("IsFitnessTest", v);
            v.Set(u"");
            w.SetVariable("FitnessTestObjectNameKey", v);
            vesk::ASArray intensity(p);
            for (int k = 1; k <= 3; ++k) {
                v.Set(double(k));
                intensity.Push(v);
            }
            w.SetVariable("Intensity", intensity);
            v.Set(0.0);
            w.SetVariable("Rating", v);
            v.Set(u"Local");
            w.SetVariable("ContentType", v);
            v.Set(u"Workout");
            w.SetVariable("Type", v);
            workouts.Push(w);
        }
        item.SetVariable("Workouts", workouts);
        vesk::ASValue pending(p);
        pending.Set(false);
        item.SetVariable("IsPending", pending);
        answer.Push(item);
        benchmark::DoNotOptimize(answer.GetObject());
    }
}
BENCHMARK(BM_ClassWith100Workouts_Reference)->Unit(benchmark::kMicrosecond);

void BM_StatisticsOverview1000Entries(benchmark::State& state) {
    ProvidersSession s;
    DataProviderStatistics* provider = s.Bind(new DataProviderStatistics());
    vesk::PlayerLock lock(s.player->GetPrivate());
    const vesk::ASArray params = s.Params({2011, 3, 10, 10});
    for (auto _ : state) benchmark::DoNotOptimize(provider->Request(0, 0, params).data.GetObject());
}
BENCHMARK(BM_StatisticsOverview1000Entries)->Unit(benchmark::kMicrosecond);

// Reference: the profile's plain overview walk of the same month (copied
// from the profile, as the provider does).
void BM_StatisticsOverview1000Entries_Reference(benchmark::State& state) {
    ProvidersSession s;
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    for (auto _ : state) {
        EProfile::CCalendarMonth::SStatisticsOverview overview;
        profile->GetCalendarMonth(EProfile::SDate(2011, 3, 0)).ToObjectStatisticsOverview(overview, 10, 10);
        benchmark::DoNotOptimize(overview.totals.points);
    }
}
BENCHMARK(BM_StatisticsOverview1000Entries_Reference)->Unit(benchmark::kMicrosecond);

void DateAtYear(benchmark::State& state, double year) {
    ProvidersSession s;
    DataProviderDate* provider = s.Bind(new DataProviderDate());
    vesk::PlayerLock lock(s.player->GetPrivate());
    const vesk::ASArray params = s.Params({year, 6, 15});
    for (auto _ : state) benchmark::DoNotOptimize(provider->Request(0, 0, params).data.GetObject());
}

void BM_DateYear2400(benchmark::State& state) { DateAtYear(state, 2400); }
BENCHMARK(BM_DateYear2400);

// Reference: the same request at 1990, the reference year.
void BM_DateYear2400_Reference1990(benchmark::State& state) { DateAtYear(state, 1990); }
BENCHMARK(BM_DateYear2400_Reference1990);

}  // namespace
