/*
 * Serves goal data to the UI, choosing the kind of answer by the number of parameters. The shorter
 * Request forms funnel into the three-argument form with empty parameters, which pages through the
 * goal manager's ids. The other answers are built by the overloads of
 * DataProviderHelper::Goal::ToObject and do not read index or count.
 */
#include "ui/DataProviderGoals.h"

#include <vector>

#include "profile/Date.h"
#include "profile/GoalManager.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"

std::int32_t DataProviderGoals::GetLength() {
    const size_t count = GoalManager::Instance()->goals.size();
    // Clamped because a larger size would not fit the signed return type.
    return count > size_t(INT32_MAX) ? INT32_MAX : std::int32_t(count);
}

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index) { return Request(index, 1); }

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index, unsigned long count,
                                                          const vesk::ASArray& params) {
    vesk::Player* player = GetPlayer();
    vesk::ASArray data(player);
    switch (DataProviderIO::Count(params)) {
        case 0: {
            const std::vector<String>& goals = GoalManager::Instance()->goals;
            // An empty goal list also ends here, since index 0 is then already past the end.
            if (index >= goals.size()) return DataProviderIO::NoData(player);
            const unsigned long end = DataProviderIO::RangeEnd(index, count);
            // Both bounds are needed: end limits the page, the size stops a page that reaches past
            // the last goal.
            for (unsigned long i = index; i < goals.size() && i < end; ++i) {
                vesk::ASObject goal(player);
                DataProviderIO::SetString(goal, "GoalID", goals[i]);
                data.Push(goal);
            }
            return DataProviderIO::Data(data);
        }
        case 1: {
            vesk::ASObject goal(player);
            DataProviderHelper::Goal::ToObject(DataProviderIO::ReadString(params, 0), goal);
            data.Push(goal);
            return DataProviderIO::Data(data);
        }
        case 2: {
            const EProfile::SDate month(DataProviderIO::ReadInt(params, 0), DataProviderIO::ReadInt(params, 1), 0);
            // The array as second argument selects the month overload, which pushes one object per
            // day itself; the 0 above stands in for the day. Without a profile the array stays
            // empty but is still returned as data.
            DataProviderHelper::Goal::ToObject(month, data);
            return DataProviderIO::Data(data);
        }
        case 3: {
            const EProfile::SDate day(DataProviderIO::ReadInt(params, 0), DataProviderIO::ReadInt(params, 1),
                                      DataProviderIO::ReadInt(params, 2));
            vesk::ASObject points(player);
            // Passing an object selects the single-day overload, so the result has to be pushed
            // into the array here.
            DataProviderHelper::Goal::ToObject(day, points);
            data.Push(points);
            return DataProviderIO::Data(data);
        }
        default: return DataProviderIO::NoData(player);
    }
}
