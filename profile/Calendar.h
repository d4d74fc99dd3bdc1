#pragma once
// The player's diary: every booked workout and fitness test is an entry of
// its month. Months are keyed "%d%02d" (YYYYMM), so map order is
// chronological; entries of a month are kept in date-text order (same-day
// entries in booking order while they are appended in date order).
//
// The record operations take no lock: they work on copies, or under the
// profile's lock when the profile calls them.
#include <map>
#include <vector>

#include "base/core/String.h"
#include "profile/ChartPoint.h"
#include "profile/Date.h"
#include "profile/FocusPoints.h"
#include "profile/WorkoutVector.h"

class Serializer;
namespace vesk {
class ASArray;
class ASObject;
}  // namespace vesk

namespace EProfile {

struct SCalendarEntry {
    String date;  // YYYYMMDD
    CString workoutId;
    bool finished = false;  // ran to its end
    bool usedMove = false;  // played with move tracking
    SFocusPoints focusPoints;  // stored as "CustomFocusPoints"
    bool customUserEntry = false;
    int fitnessTestResult = 0;  // 0 until a test result is stored

    void Serialize(Serializer* serializer);
};

class CCalendarMonth {
public:
    // One day of the month view, newest day first.
    struct SDayGroup {
        SDate date;
        String bestFocusPointsCategory;  // category name of the day's best sum
        String lastFitnessTestCategory;  // the day's latest known test; "" when none
    };
    // The day view.
    struct SDayView {
        String basePath;  // "[WOP]" decoded
        std::vector<String> workouts;
        std::vector<String> fitnessTests;
        SFocusPoints focusPoints;  // the day's sum
    };
    // The statistics overview; lists newest first.
    struct SStatisticsOverview {
        SFocusPoints totals;
        SFocusPoints maxima;            // largest one-day sums
        std::vector<String> workouts;   // the fitness tests ("Workouts")
        std::vector<String> challenges; // the other workouts ("Challenges")
    };

    std::vector<SCalendarEntry> content;
    bool toSubmit = false;  // set whenever an entry is added

    void Serialize(Serializer* serializer);

    // Adds to sum the points of the date's entries (the last run of entries
    // of that date); nothing when none matches.
    void GetFocusPointsAt(const SDate& date, SFocusPoints& sum) const;
    // By date text only: same-day entries have no defined order afterwards.
    void Sort();
    static bool IsSmaller(const SCalendarEntry& a, const SCalendarEntry& b);

    // Screen builders: plain values for the calendar and statistics screens.
    void ToObject(std::vector<SDayGroup>& days) const;
    void ToObject(SDayView& view, const SDate& day, int maxWorkouts, int maxTests) const;
    void ToObjectStatisticsOverview(SStatisticsOverview& overview, unsigned maxTests, unsigned maxWorkouts) const;
    // One point per day, oldest first: the day's points in the category (0
    // for a category outside 0..5).
    void ToObjectStatisticDetail(std::vector<SChartPoint>& points, int category) const;

    // The same walks written for a movie. Month view: per day {"Date",
    // "BestFocusPointsCategory", "LastFitnessTestCategory"}. Day view:
    // "BasePath", "Workouts", "FitnessTests", "FocusPoints" {six categories}.
    // Overview: the six totals, the six "Max..." maxima, "Workouts" and
    // "Challenges" (objects {"ID"}). Detail: per day {"Date", "FocusPoints"}.
    void ToObject(vesk::ASArray& array) const;
    void ToObject(vesk::ASObject& obj, const SDate& day, int maxWorkouts, int maxTests) const;
    void ToObjectStatisticsOverview(vesk::ASObject& obj, unsigned maxTests, unsigned maxWorkouts) const;
    void ToObjectStatisticDetail(vesk::ASArray& array, int category) const;
    // The six categories as "Cardio", ... (prefix "Max" gives "MaxCardio", ...).
    static void FocusPointsToObject(const SFocusPoints& points, vesk::ASObject& obj, const char* prefix = "");

    // The shared month that stands for every month without entries.
    static const CCalendarMonth& Empty();
};

// Counts fitness-test entries while its count is 0 or less: one is enough.
class CCalendarFilterCheckFirstFitnessTest {
public:
    void Check(const SCalendarEntry& entry);
    int count = 0;
};

class CCalendar : public std::map<String, CCalendarMonth> {
public:
    static constexpr unsigned kMaxEntries = 5000;

    // The month of the date, or the shared empty month; never creates one.
    const CCalendarMonth& GetMonth(const SDate& date) const;
    // The first booked day, or today when there is none or it lies ahead.
    void GetCalendarStartMonth(SDate& out) const;
    // Up to count distinct known workouts (no fitness tests), newest first,
    // with the player's rating and play count.
    void CollectLastWorkoutsFromCalendar(int count, const CWorkoutVector& records, CWorkoutVector& out) const;
    // Copies of up to count entries of the workout, newest first.
    void CollectLastWorkoutsOfTypeFromCalendar(int count, const String& workoutId,
                                               std::vector<SCalendarEntry>& out) const;
    // True when the calendar holds a fitness-test entry.
    bool CheckCalendarFor(CCalendarFilterCheckFirstFitnessTest& filter) const;
    // Reads the calendar of a save (section "Calendar", pairs "Calendar_pairI"
    // of "Key" and the month as "Value") as the record limits cut it: the
    // newest months first until kMaxEntries entries are kept; of the month
    // where the limit falls the oldest entries go (by date), and every older
    // month goes whole. A key given twice keeps its last month. No more than
    // one month beyond what is kept is ever held.
    void ReadNewest(Serializer* serializer);
    unsigned CountEntries() const;
};

}  // namespace EProfile
