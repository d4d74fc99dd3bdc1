#pragma once
// One point of a statistics chart: a day and its value (focus points or a
// weight), as the chart screens receive it.
#include "profile/Date.h"

namespace EProfile {

struct SChartPoint {
    SDate date;
    float value = 0.0f;
};

}  // namespace EProfile
