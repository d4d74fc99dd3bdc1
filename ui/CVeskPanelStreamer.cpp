/*
 * Moves panel loading off the main thread. InitPanel queues a request and starts the worker job if
 * none runs; the job takes requests in order, runs each panel's Init and passes the request to the
 * done list. Tick then walks that list on the main thread, ticks movies that still wait for
 * resources, and reports and deletes the rest. Each list has its own lock, and a request is on one
 * list at most, so one side at a time works on it.
 */
#include "ui/CVeskPanelStreamer.h"

#include <cstdio>

#include "base/threads/WorkerThread.h"
#include "platform/os/OSThread.h"
#include "ui/CVeskPlayer.h"
#include "ui/IVeskPanel.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"

namespace CVesk {

namespace {
// Each thread has its own copy, so the main thread reads false even while the worker is inside an
// Init.
thread_local bool t_streamerRunsInit = false;

bool MovieDataDamaged(CVeskPlayer* player) {
    // A missing state or movie counts as not damaged, so Tick goes on waiting.
    const vesk::PlayerPrivate* state = player != nullptr ? player->GetPrivate() : nullptr;
    return state != nullptr && state->movie != nullptr && state->movie->IsDataDamaged();
}
}  // namespace

CVeskPanelStreamer::~CVeskPanelStreamer() { Exit(); }

bool CVeskPanelStreamer::OnLoadingThread() { return t_streamerRunsInit; }

void CVeskPanelStreamer::Init() {
    if (worker != nullptr) return;
    worker = new WorkerThread(16, 0x10000, Thread::ThreadFlags(0), "CVeskPanelStreamer");
    job = new Delegate<void, void*>(this, &CVeskPanelStreamer::InitPanelAsync);
}

void CVeskPanelStreamer::Exit() {
    // The worker goes before the delegate, because its job is called through that delegate.
    delete worker;  // finishes the running job first
    worker = nullptr;
    delete job;
    job = nullptr;
    pendingLock.Lock();
    for (Request* request : pending) delete request;
    pending.clear();
    jobRunning = false;
    pendingLock.Unlock();
    doneLock.Lock();
    for (Request* request : done) delete request;
    done.clear();
    doneLock.Unlock();
}

int CVeskPanelStreamer::InitPanel(const char* folder, const char* movie, Script* script, IVeskPanel* panel) {
    auto* request = new Request{String(folder != nullptr ? folder : ""), String(movie != nullptr ? movie : ""),
                                script, panel, -1};
    pendingLock.Lock();
    pending.push_back(request);
    // A running job finds the new request by itself, so three quick calls may raise startCount
    // only once.
    if (!jobRunning && worker != nullptr) {
        jobRunning = true;
        ++startCount;
        worker->StartWork(job, nullptr);
    }
    pendingLock.Unlock();
    return 7;
}

void CVeskPanelStreamer::InitPanelAsync(void*) {
    for (;;) {
        pendingLock.Lock();
        if (pending.empty()) {
            jobRunning = false;
            pendingLock.Unlock();
            return;
        }
        Request* request = pending.front();
        pending.pop_front();
        // Raised before the pending lock is released and lowered only after the request is on the
        // done list, so the hand-over leaves no gap.
        ++inInit;
        pendingLock.Unlock();
        t_streamerRunsInit = true;
        request->status = request->panel->Init(request->folder.c_str(), request->movie.c_str(), request->script);
        t_streamerRunsInit = false;
        doneLock.Lock();
        done.push_back(request);
        --inInit;
        doneLock.Unlock();
        OSYieldThread();
    }
}

bool CVeskPanelStreamer::IsBusy() {
    pendingLock.Lock();
    // The done list does not count: false can still mean that Tick has results to report.
    const bool busy = jobRunning || !pending.empty() || inInit.load() != 0;
    pendingLock.Unlock();
    return busy;
}

void CVeskPanelStreamer::Tick(std::uint64_t microseconds) {
    doneLock.Lock();
    for (auto it = done.begin(); it != done.end();) {
        Request* request = *it;
        // A request at 5 is ticked once per call and stays listed whatever comes back. If this
        // tick gives 0, the next Tick call reports success.
        if (request->status == 5) {
            CVeskPlayer* player = request->panel->GetPlayer();
            request->status = player != nullptr ? int(player->Tick(microseconds, vesk::Player::kTickCatchUp, 5)) : -1;
            // 5 from a movie whose data the core found damaged never ends:
            // no frame 1 will come, so the load has failed.
            if (request->status == 5 && MovieDataDamaged(player)) request->status = vesk::Result::kFailed;
            ++it;
            continue;
        }
        it = done.erase(it);
        if (request->status < 0) {
            // Nothing else tells of it: the scripts only learn the panel is not ready.
            std::fprintf(stderr, "CVeskPanelStreamer: the movie %s%s cannot be loaded (status %d)\n",
                         request->folder.c_str(), request->movie.c_str(), int(request->status));
            request->panel->NotifyAsyncLoadComplete(false);
            request->panel->MarkForDeletion(true);
        } else {
            request->panel->NotifyAsyncLoadComplete(true);
        }
        delete request;
    }
    doneLock.Unlock();
}

}  // namespace CVesk
