#pragma once
// The workout-class menu's tabs: the classes, the current goal's workouts,
// the workout lists and the friends. The first parameter names the tab
// ("Classes", "MyGoals", "MyLists", "MyFriends"), the second, when there is
// one, an item of it; every answer has status 2.
#include "base/core/String.h"
#include "ui_middleware/DataProvider.h"

class DataProviderClasses : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Index and count are not read.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;

private:
    void RequestClasses(const vesk::ASArray& params, vesk::ASArray& answer);
    void RequestGoal(vesk::ASArray& answer);
    void RequestLists(const vesk::ASArray& params, vesk::ASArray& answer);
    void RequestFriends(const vesk::ASArray& params, vesk::ASArray& answer);
};
