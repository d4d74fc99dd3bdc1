/*
 * Answers the statistics screens from the player's profile. The two shorter Request overloads hand
 * an empty parameter list to the third, which picks its answer by the number of parameters; index
 * and count play no part. The answer is an array in each case: one object for the greatest weight
 * or a month's overview, or whatever entries the chart methods put in.
 */
#include "ui/DataProviderStatistics.h"

#include <cstring>

#include "profile/PlayerProfile.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"

namespace {

constexpr int kStatisticsWeightCategory = 6;

}  // namespace

// An exact, case-sensitive comparison, so name must not be null. The loop's upper bound is
// included, because the weight is the last category.
int DataProviderStatistics::GetCategoryIndex(const char* name) {
    for (int category = 0; category <= kStatisticsWeightCategory; ++category) {
        if (std::strcmp(name, EProfile::SFocusPoints::GetCategoryName(category)) == 0) return category;
    }
    return -1;
}

std::int32_t DataProviderStatistics::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderStatistics::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderStatistics::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderStatistics::Request(unsigned long index, unsigned long count,
                                                               const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    const unsigned long n = DataProviderIO::Count(params);
    // Tested before the weight branch as well, so the code below may use profile freely. A single
    // parameter is refused because year and month come as a pair.
    if (profile == nullptr || n == 1 || n > 4) return DataProviderIO::NoData(player);
    vesk::ASArray answer(player);
    if (n == 0) {
        vesk::ASObject weight(player);
        DataProviderHelper::Statistics::ToObjectMaxWeight(weight);
        answer.Push(weight);
        return DataProviderIO::Data(answer);
    }
    const EProfile::SDate month(DataProviderIO::ReadInt(params, 0), DataProviderIO::ReadInt(params, 1), 0);
    if (n == 3) {
        const int category = GetCategoryIndex(DataProviderIO::ReadString(params, 2).c_str());
        if (category == kStatisticsWeightCategory) {
            EProfile::CWeightHistory history = profile->GetWeightHistory();  // a copy: the chart sorts it
            history.ToObjectStatisticDetail(answer, month);
        } else {
            profile->GetCalendarMonth(month).ToObjectStatisticDetail(answer, category);
        }
        return DataProviderIO::Data(answer);
    }
    // Two parameters leave both limits at 0; (2010, 5, 3, 10) gives maxTests 3 and maxWorkouts 10.
    const unsigned maxTests = n == 4 ? DataProviderIO::ReadUnsigned(params, 2) : 0;
    const unsigned maxWorkouts = n == 4 ? DataProviderIO::ReadUnsigned(params, 3) : 0;
    vesk::ASObject overview(player);
    profile->GetCalendarMonth(month).ToObjectStatisticsOverview(overview, maxTests, maxWorkouts);
    answer.Push(overview);
    return DataProviderIO::Data(answer);
}
