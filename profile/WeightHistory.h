#pragma once
// The player's weight per day: at most one entry per date, at most 1000
// entries, appended in booking order.
#include <vector>

#include "base/core/String.h"
#include "profile/ChartPoint.h"
#include "profile/Date.h"

class Serializer;

namespace EProfile {

struct SWeightEntry {
    String date;  // YYYYMMDD
    float weight = 0.0f;

    void Serialize(Serializer* serializer);
};

class CWeightHistory : public std::vector<SWeightEntry> {
public:
    static constexpr unsigned kMaxEntries = 1000;

    // The weight chart of the month of `month` (its day is not used). Sorts
    // the history it is called on: callers pass a copy.
    void ToObjectStatisticDetail(std::vector<SChartPoint>& points, const SDate& month);
    static void AddToArray(std::vector<SChartPoint>& points, const SDate& date, float weight);
    static bool IsSmaller(const SWeightEntry& a, const SWeightEntry& b);
};

}  // namespace EProfile
