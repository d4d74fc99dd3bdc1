#pragma once
// Base of every object the game loads for the middleware. The middleware
// writes the status around each load call; a load that answered 7 is polled
// through the two virtual queries, and the answer is recorded. Status and
// flag are atomic: a resource may be ticked by players on several threads.
#include <atomic>
#include <cstdint>

namespace vesk {

class Resource {
public:
    enum Status : std::int32_t { kIdle = 0, kLoading = 1, kLoaded = 2, kFailed = 3 };

    Resource() = default;
    virtual bool HasAsyncLoadCompleted() const { return false; }
    virtual bool HasAsyncLoadFailed() const { return true; }
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Polls a background load while it runs; a failure wins over completion.
    std::int32_t GetLoadStatus() const;
    void SetLoadStatus(std::int32_t status) { m_loadStatus.store(status); }
    bool IsAsync() const { return m_async.load(); }
    void SetAsync(bool async) { m_async.store(async); }

private:
    mutable std::atomic<std::int32_t> m_loadStatus{kIdle};
    std::atomic<bool> m_async{false};
};

}  // namespace vesk
