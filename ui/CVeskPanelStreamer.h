#pragma once
// Loads panel movies on a worker thread of its own: the worker only runs a
// panel's Init; ticking a movie until its resources are in, setting the
// loaded flag and posting "PanelLoadCompleted" happen on the main thread in
// Tick. Requests keep their own copies of the folder and movie names.
#include <atomic>
#include <cstdint>
#include <list>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"

class Script;
class WorkerThread;

namespace CVesk {

class IVeskPanel;

class CVeskPanelStreamer : public Singleton<CVeskPanelStreamer, 4> {
public:
    ~CVeskPanelStreamer() override;

    void Init();
    // Lets a running load finish, then stops the worker; requests not reported are dropped.
    void Exit();
    // Queues the load; 7.
    int InitPanel(const char* folder, const char* movie, Script* script, IVeskPanel* panel);
    // Main thread, once per host update.
    void Tick(std::uint64_t microseconds);

    // How many times a job was handed to the worker (tests).
    unsigned GetStartCount() const { return startCount; }
    // True while a request waits or its Init runs.
    bool IsBusy();
    // True on the worker while it runs a panel's Init: the calling code is a
    // loading movie's, while the main thread may be drawing.
    static bool OnLoadingThread();

private:
    struct Request {
        String folder;
        String movie;
        Script* script;
        IVeskPanel* panel;
        std::int32_t status;
    };

    void InitPanelAsync(void*);

    std::list<Request*> pending;
    std::list<Request*> done;
    WorkerThread* worker = nullptr;
    Delegate<void, void*>* job = nullptr;
    CriticalSection pendingLock;
    CriticalSection doneLock;
    // Under the pending lock: the job runs, or is about to. The job clears it
    // in the same locked step that finds the list empty, so no request can
    // slip in between the last look and the end of the job.
    bool jobRunning = false;
    unsigned startCount = 0;
    std::atomic<int> inInit{0};
};

}  // namespace CVesk
