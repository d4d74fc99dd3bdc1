#include "ui_middleware/Resource.h"

namespace vesk {

std::int32_t Resource::GetLoadStatus() const {
    std::int32_t status = m_loadStatus.load();
    if (m_async.load() && status == kLoading) {
        std::int32_t next = HasAsyncLoadFailed() ? kFailed : HasAsyncLoadCompleted() ? kLoaded : kLoading;
        // Another poller may have recorded an answer already; both agree.
        if (next != kLoading && m_loadStatus.compare_exchange_strong(status, next)) return next;
        return m_loadStatus.load();
    }
    return status;
}

}  // namespace vesk
