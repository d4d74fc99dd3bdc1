/*
 * Answers every request with an array holding one object without members, whatever the index,
 * count or parameters.
 */
#include "ui/DataProviderOnline.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderOnline::GetLength() { return 1; }

vesk::DataProvider::DataResult DataProviderOnline::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOnline::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOnline::Request(unsigned long index, unsigned long count,
                                                           const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    vesk::Player* player = GetPlayer();
    vesk::ASArray data(player);
    // Pushed even though it is empty, so the answer has one element and agrees with the length of
    // 1 that GetLength reports.
    data.Push(vesk::ASObject(player));
    return DataProviderIO::Data(data);
}
