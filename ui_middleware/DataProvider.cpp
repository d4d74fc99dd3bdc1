/*
 * Gives the refusing answers of providers that accept no changes, and packs a request's result
 * into the object a movie's script receives.
 */
#include "ui_middleware/DataProvider.h"

#include "ui_middleware/DataProviderPrivate.h"

namespace vesk {

std::int32_t DataProvider::InsertAt(unsigned long, const ASObject&) { return -1; }
std::int32_t DataProvider::Replace(unsigned long, const ASObject&) { return -1; }
bool DataProvider::Remove(unsigned long) { return false; }

Player* DataProvider::GetPlayer() const { return m_private != nullptr ? m_private->GetPlayer() : nullptr; }

// With no movie loaded each step does nothing and the caller gets a dead value.
ASValue FromDataResult(const DataProvider::DataResult& result, Player* player) {
    ASObject object(player);
    ASValue status(player);
    status.Set(result.status == DataProvider::kData ? 2.0 : result.status == DataProvider::kPartial ? 1.0 : 0.0);
    object.SetVariable("status", status);
    object.SetVariable("data", result.data);
    ASValue value(player);
    value.Set(object);
    return value;
}

}  // namespace vesk
