#pragma once
// The performance rating of the workout just played. Every answer applies
// the rating to the player's performance meter again: a movie that asks
// twice moves the meter twice.
#include "ui_middleware/DataProvider.h"

class DataProviderMoveResult : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    // Any index: the running workout's final-result counters, or those kept
    // of the workout that ended last, or zeros when there was none.
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;

    // Rates second of first (hits of total), moves the meter by the rating
    // with count as its step count and answers {PerformanceRating,
    // Geilometer, MoveX, MoveY, MoveVisible}; no data without a player profile.
    vesk::DataProvider::DataResult Rate(int first, int second, int count);
};
