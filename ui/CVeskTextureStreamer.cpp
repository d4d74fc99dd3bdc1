/*
 * Runs one job on one worker thread that empties a shared queue of texture requests. LoadTexture
 * adds a request and starts the job if none is running; the job ends itself when it finds the
 * queue empty. The lock guards the queue and jobRunning together, so a new request is either seen
 * by the running job or starts another. Each request holds a plain pointer, so its texture must
 * live until it has been notified.
 */
#include "ui/CVeskTextureStreamer.h"

#include "base/threads/WorkerThread.h"
#include "engine/textures/TextureManager.h"
#include "platform/os/OSThread.h"
#include "ui/CVeskTexture.h"

namespace CVesk {

CVeskTextureStreamer::~CVeskTextureStreamer() { Exit(); }

void CVeskTextureStreamer::Init() {
    if (worker != nullptr) return;
    worker = new WorkerThread(16, 0x10000, Thread::ThreadFlags(0), "CVeskTextureStreamer");
    job = new Delegate<void, void*>(this, &CVeskTextureStreamer::LoadTextureAsync);
    // Requests made before the start are served now.
    lock.Lock();
    if (!queue.empty() && !jobRunning) {
        // Set before the work starts, so a LoadTexture call that follows does not start the job
        // twice.
        jobRunning = true;
        worker->StartWork(job, nullptr);
    }
    lock.Unlock();
}

void CVeskTextureStreamer::Exit() {
    // The worker goes before the delegate, because a running job is still executing through it.
    delete worker;  // finishes the running job first
    worker = nullptr;
    delete job;
    job = nullptr;
    lock.Lock();
    std::deque<Request> left;
    // Taken out under the lock but notified after it, so the callbacks run with the lock free.
    left.swap(queue);
    jobRunning = false;
    lock.Unlock();
    for (Request& request : left) request.texture->NotifyAsyncLoadFinished(nullptr);
}

void CVeskTextureStreamer::LoadTexture(const char* path, CVeskTexture* texture) {
    if (texture == nullptr) return;
    lock.Lock();
    queue.push_back(Request{String(path != nullptr ? path : ""), texture});
    // Without a worker the request simply waits in the queue for Init.
    if (!jobRunning && worker != nullptr) {
        jobRunning = true;
        worker->StartWork(job, nullptr);
    }
    lock.Unlock();
}

bool CVeskTextureStreamer::Abort(const CVeskTexture* texture) {
    lock.Lock();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->texture != texture) continue;
        // Saved first, since erasing the entry invalidates the iterator. Only the first matching
        // request is withdrawn.
        CVeskTexture* found = it->texture;
        queue.erase(it);
        found->NotifyAsyncLoadFinished(nullptr);
        lock.Unlock();
        return true;
    }
    lock.Unlock();
    return false;
}

size_t CVeskTextureStreamer::GetQueuedCount() {
    lock.Lock();
    const size_t count = queue.size();
    lock.Unlock();
    return count;
}

bool CVeskTextureStreamer::IsBusy() {
    lock.Lock();
    // The flag covers a request already taken off the queue but still loading.
    const bool busy = jobRunning || !queue.empty();
    lock.Unlock();
    return busy;
}

void CVeskTextureStreamer::LoadTextureAsync(void*) {
    for (;;) {
        lock.Lock();
        if (queue.empty()) {
            jobRunning = false;
            lock.Unlock();
            return;
        }
        Request request = std::move(queue.front());
        queue.pop_front();
        lock.Unlock();
        // Loading without the lock lets the main thread queue and withdraw requests meanwhile.
        TextureBase<TextureImpl>* loaded =
            TextureManager::Instance()->LoadTexture(request.path, TextureManager::MIPMAP_NONE);
        // The texture may be deleted as soon as it has its answer.
        request.texture->NotifyAsyncLoadFinished(loaded);
        OSYieldThread();
    }
}

}  // namespace CVesk
