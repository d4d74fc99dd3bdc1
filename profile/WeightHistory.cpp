/*
 * Loads and saves weight entries and turns the history into one month's chart. The chart is built
 * as plain points first; the movie version then wraps each point in script objects. Building it
 * reorders the history by date.
 */
#include "profile/WeightHistory.h"

#include <algorithm>

#include "base/serialization/Serializer.h"
#include "profile/ASWriter.h"
#include "profile/StoredAmounts.h"
#include "ui_middleware/ASArray.h"

namespace EProfile {

void SWeightEntry::Serialize(Serializer* serializer) {
    serializer->Update("Date", &date);
    serializer->Update("Weight", &weight);
    if (serializer->IsReading()) weight = StoredAmount(weight);
}

// Dates are compared as text, which gives calendar order because YYYYMMDD puts the year first.
bool CWeightHistory::IsSmaller(const SWeightEntry& a, const SWeightEntry& b) { return a.date.Compare(b.date) < 0; }

void CWeightHistory::AddToArray(std::vector<SChartPoint>& points, const SDate& date, float weight) {
    points.push_back(SChartPoint{date, weight});
}

void CWeightHistory::ToObjectStatisticDetail(std::vector<SChartPoint>& points, const SDate& month) {
    if (empty()) return;
    std::stable_sort(begin(), end(), IsSmaller);
    constexpr float kNone = -1.0f;
    float carried = kNone;
    for (const SWeightEntry& entry : *this) {
        SDate date;
        date.FromString(entry.date);
        // The last weight before the month is kept to start the chart. With 70 on 20240110, 69 on
        // 20240128 and 68 on 20240305, March gets 69 on day 1 and 68 on day 5.
        if (date.year < month.year || (date.year == month.year && date.month < month.month)) {
            carried = entry.weight;
            continue;
        }
        if (date.year > month.year || date.month > month.month) break;
        if (carried != kNone && date.day != 1) AddToArray(points, SDate(month.year, month.month, 1), carried);
        // Only the month's first entry may add the day 1 point, so a month without entries yields
        // no points.
        carried = kNone;
        AddToArray(points, date, entry.weight);
    }
}

}  // namespace EProfile

namespace EProfile {

void CWeightHistory::ToObjectStatisticDetail(vesk::ASArray& array, const SDate& month) {
    std::vector<SChartPoint> points;
    ToObjectStatisticDetail(points, month);
    for (const SChartPoint& point : points) AddToArray(array, point.date, point.value);
}

void CWeightHistory::AddToArray(vesk::ASArray& array, const SDate& date, float value) {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    vesk::ASObject point(player);
    vesk::ASObject day(player);
    date.ToObject(day);
    point.SetVariable("Date", day);
    ASWriter::SetNumber(point, "FocusPoints", value);
    array.Push(point);
}

}  // namespace EProfile
