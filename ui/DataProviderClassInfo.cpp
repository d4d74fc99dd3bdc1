/*
 * Looks up one class by the id in the first parameter and answers with an array holding its
 * object. The overloads without parameters have no id to look up, so they give no data.
 */
#include "ui/DataProviderClassInfo.h"

#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"

std::int32_t DataProviderClassInfo::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderClassInfo::Request(unsigned long index) {
    (void)index;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderClassInfo::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderClassInfo::Request(unsigned long index, unsigned long count,
                                                              const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    CData::ClassInfo cls;
    // The lookup fills the local copy and its result decides whether to go on, so an unknown id
    // never reaches the conversion.
    if (!WorkoutManager::Instance()->GetClassById(DataProviderIO::ReadString(params, 0), cls)) {
        return DataProviderIO::NoData(player);
    }
    vesk::ASObject item(player);
    // The conversion needs somewhere to put the count; the value is not read again here.
    unsigned workouts = 0;
    DataProviderHelper::ToObject(&cls, item, workouts, true);
    vesk::ASArray answer(player);
    // Even a single class is wrapped in an array.
    answer.Push(item);
    return DataProviderIO::Data(answer);
}
