#pragma once
// The game's side of a movie's "DataProvider" object: one class per kind of
// data. A provider lives exactly as long as the movie's object and is
// handed back to the game's factory when that object goes.
#include <cstdint>

#include "ui_middleware/ASArray.h"

namespace vesk {

class DataProviderPrivate;

class DataProvider {
public:
    // Reaches the movie as 0, 1 or 2; any other value as 0.
    enum Status : std::int32_t { kNoData = 0, kPartial = 1, kData = 2 };

    struct DataResult {
        DataResult(Status s, ASArray records) : status(s), data(records) {}
        Status status;
        ASArray data;  // shares the core array
    };

    DataProvider() = default;
    virtual ~DataProvider() = default;
    DataProvider(const DataProvider&) = delete;
    DataProvider& operator=(const DataProvider&) = delete;

    virtual std::int32_t GetLength() = 0;
    virtual DataResult Request(unsigned long index) = 0;
    virtual DataResult Request(unsigned long start, unsigned long count) = 0;
    virtual DataResult Request(unsigned long start, unsigned long count, const ASArray& arguments) = 0;
    // Providers without changes keep these answers.
    virtual std::int32_t InsertAt(unsigned long index, const ASObject& item);
    virtual std::int32_t Replace(unsigned long index, const ASObject& item);
    virtual bool Remove(unsigned long index);

    // The player of the bound object; null before binding.
    Player* GetPlayer() const;
    void SetDataProviderPrivate(DataProviderPrivate* binding) { m_private = binding; }
    // The binding; a tool that wraps a provider binds the wrapped one to it too.
    DataProviderPrivate* GetDataProviderPrivate() const { return m_private; }

private:
    DataProviderPrivate* m_private = nullptr;
};

// An object {status, data} of the player, members in that order.
ASValue FromDataResult(const DataProvider::DataResult& result, Player* player);

}  // namespace vesk
