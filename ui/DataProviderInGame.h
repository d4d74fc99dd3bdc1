#pragma once
// The running workout as the in-game overlay shows it: its sequences, and
// where it stands now with the sequence that follows. Without a running
// workout every request answers no data and the length is 0.
#include "ui_middleware/DataProvider.h"

class DataProviderInGame : public vesk::DataProvider {
public:
    // The number of sequences of the running workout.
    std::int32_t GetLength() override;
    // Request(i, 1).
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    // {SequenceID, Duration} of the sequences from index, at most count.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Only (0, 1): the current state, then the next sequence when there is
    // one. params are not read.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
