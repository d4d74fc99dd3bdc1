#pragma once
// The player's weight per day: at most one entry per date, at most 1000
// entries, appended in booking order.
#include <vector>

#include "base/core/String.h"
#include "profile/ChartPoint.h"
#include "profile/Date.h"

class Serializer;
namespace vesk {
class ASArray;
}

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
    // The same chart for a movie; a point is {"Date" {"Year", "Month",
    // "Day"}, "FocusPoints": the value}, as the focus-point charts have it.
    void ToObjectStatisticDetail(vesk::ASArray& array, const SDate& month);
    static void AddToArray(vesk::ASArray& array, const SDate& date, float value);
    static bool IsSmaller(const SWeightEntry& a, const SWeightEntry& b);
};

}  // namespace EProfile
