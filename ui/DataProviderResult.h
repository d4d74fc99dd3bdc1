#pragma once
// The results screen: the last fitness test's outcome, a workout's result
// object, and (Replace) the booking of a finished workout, fitness-test
// result, rating or goal into the player's profile.
#include "ui_middleware/DataProvider.h"

class DataProviderResult : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Index and count are not read. No parameters: {LastFitnessTestSuccessful,
    // LastFitnessTestValue}; [workout id]: the result object of that workout
    // as the last booking left it; more: one empty object.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
    // Index 0 books item's "FinishGoal", "WorkoutID" with "FinishWorkout",
    // then "ValueReached" (a fitness test) or "WorkoutRating" (a workout),
    // and saves when anything changed: 0. Any other index: -1. A member of
    // the wrong type counts as absent.
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override;
};
