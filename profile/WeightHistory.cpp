#include "profile/WeightHistory.h"

#include <algorithm>

#include "base/serialization/Serializer.h"

namespace EProfile {

void SWeightEntry::Serialize(Serializer* serializer) {
    serializer->Update("Date", &date);
    serializer->Update("Weight", &weight);
}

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
        if (date.year < month.year || (date.year == month.year && date.month < month.month)) {
            carried = entry.weight;
            continue;
        }
        if (date.year > month.year || date.month > month.month) break;
        if (carried != kNone && date.day != 1) AddToArray(points, SDate(month.year, month.month, 1), carried);
        carried = kNone;
        AddToArray(points, date, entry.weight);
    }
}

}  // namespace EProfile
