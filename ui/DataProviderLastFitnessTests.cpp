/*
 * Serves the latest results of a single fitness test, which the caller must name in the
 * parameters; the requests without parameters therefore answer no data.
 */
#include "ui/DataProviderLastFitnessTests.h"

#include <climits>

#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"

// No test id arrives here, so there is nothing to count and the length is a fixed -1.
std::int32_t DataProviderLastFitnessTests::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index) {
    (void)index;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index, unsigned long count,
                                                                     const vesk::ASArray& params) {
    (void)index;
    vesk::ASArray answer(GetPlayer());
    // A count past the largest int asks for every result.
    const int maxCount = count > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    // The index is not used, so answers start at the newest result. A missing id is passed on as
    // "", and the status is data even if nothing was appended.
    DataProviderHelper::Statistics::ToObjectLastFitnessTests(maxCount, DataProviderIO::ReadString(params, 0), answer);
    return DataProviderIO::Data(answer);
}
