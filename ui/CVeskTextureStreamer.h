#pragma once
// Loads UI textures on a worker thread of its own ("CVeskTextureStreamer"),
// first in, first out. The main thread queues and withdraws requests; the
// worker takes one at a time under the lock, loads it outside the lock and
// reports to the texture. A request the worker has taken can no longer be
// withdrawn: its texture is reported later and the host waits for that.
#include <deque>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"

class WorkerThread;

namespace CVesk {

class CVeskTexture;

class CVeskTextureStreamer : public Singleton<CVeskTextureStreamer, 4> {
public:
    ~CVeskTextureStreamer() override;

    // Starts the worker; requests queued before are served.
    void Init();
    // Lets a running load finish, then stops the worker; queued requests are
    // reported failed.
    void Exit();
    // Queues the request (the path is copied) and starts the worker when it is idle.
    void LoadTexture(const char* path, CVeskTexture* texture);
    // Withdraws the texture's queued request, reporting a failed load: true
    // when one was queued.
    bool Abort(const CVeskTexture* texture);

    // Requests waiting (tests).
    size_t GetQueuedCount();
    // A request is queued or being loaded (tests).
    bool IsBusy();

private:
    struct Request {
        String path;
        CVeskTexture* texture;
    };

    void LoadTextureAsync(void*);

    CriticalSection lock;
    std::deque<Request> queue;
    WorkerThread* worker = nullptr;
    Delegate<void, void*>* job = nullptr;
    // Under the lock: the job runs or is about to. It is cleared in the same
    // locked step that finds the queue empty, so no request is left behind
    // by a job that is just ending.
    bool jobRunning = false;
};

}  // namespace CVesk
