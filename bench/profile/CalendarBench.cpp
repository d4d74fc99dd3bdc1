// Booking into a full calendar (5000 entries: every booking also drops the
// oldest entry) beside a plain std::vector append of the same entry.
// Goal: AddToCalendar under 100 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "profile/PlayerProfile.h"

namespace {

using namespace EProfile;

// Day n of a made-up diary: 28 days a month, months in order.
SDate DayNumber(int n) { return SDate(2000 + n / 336, 1 + (n / 28) % 12, 1 + n % 28); }

void BM_AddToCalendarFull(benchmark::State& state) {
    CPlayerProfile profile;
    SFocusPoints points;
    points.Set(FOCUS_CARDIO, 12);
    int day = 0;
    for (; day < int(CCalendar::kMaxEntries); ++day) profile.AddToCalendar(DayNumber(day), "wo_bench", points, true, false);
    for (auto _ : state) {
        profile.AddToCalendar(DayNumber(day++), "wo_bench", points, true, false);
    }
    state.counters["entries"] = double(profile.GetProfileData().calendar.CountEntries());
}
BENCHMARK(BM_AddToCalendarFull)->Unit(benchmark::kMicrosecond);

// Reference: appending the same entry to a vector.
void BM_VectorAppendReference(benchmark::State& state) {
    std::vector<SCalendarEntry> entries;
    SCalendarEntry entry;
    entry.workoutId = "wo_bench";
    entry.focusPoints.Set(FOCUS_CARDIO, 12);
    int day = 0;
    for (auto _ : state) {
        entry.date = DayNumber(day++).ToString();
        entries.push_back(entry);
        if (entries.size() == CCalendar::kMaxEntries) entries.clear();
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_VectorAppendReference)->Unit(benchmark::kMicrosecond);

}  // namespace
