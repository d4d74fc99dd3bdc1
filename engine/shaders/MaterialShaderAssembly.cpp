#include "engine/shaders/MaterialShaderAssembly.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/ShaderManager.h"

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::vector<MaterialShaderAssembly::Callback*>& Callbacks() {
    static std::vector<MaterialShaderAssembly::Callback*> callbacks;
    return callbacks;
}

// Calls under way, outside the lock; a removal waits until its callback has
// none left on other threads. Each call's record lies on its own stack and is
// linked in for the call's length: the list allocates nothing, so it never
// holds memory of whatever heap a thread happened to allocate from when the
// first calls ran (a level's heap, a loader's hint) beyond that heap's life.
struct Running {
    MaterialShaderAssembly::Callback* callback;
    std::thread::id thread;
    Running* next;
};

Running*& Runs() {
    static Running* first = nullptr;
    return first;
}

std::condition_variable& RunEnded() {
    static std::condition_variable ended;
    return ended;
}

// Links a call's record in for its scope (under the lock both ways) and wakes
// the removals waiting for it; an exception out of a callback unlinks and
// wakes too.
class RunningCall {
public:
    RunningCall(MaterialShaderAssembly::Callback* callback, std::unique_lock<std::mutex>& guard)
        : guard_(guard), record_{callback, std::this_thread::get_id(), Runs()} {
        Runs() = &record_;
    }
    ~RunningCall() {
        if (!guard_.owns_lock()) guard_.lock();
        for (Running** at = &Runs(); *at != nullptr; at = &(*at)->next) {
            if (*at == &record_) {
                *at = record_.next;
                break;
            }
        }
        RunEnded().notify_all();
    }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

private:
    std::unique_lock<std::mutex>& guard_;
    Running record_;
};

// True while `callback` (any, when null) runs on a thread other than this one;
// a callback may remove itself.
bool RunsElsewhere(const MaterialShaderAssembly::Callback* callback) {
    const std::thread::id self = std::this_thread::get_id();
    for (const Running* run = Runs(); run != nullptr; run = run->next) {
        if ((callback == nullptr || run->callback == callback) && run->thread != self) return true;
    }
    return false;
}

MaterialShaderAssembly::Callback& DefaultCallback() {
    static MaterialShaderAssembly::Callback callback(&MaterialShaderAssembly::DefaultAssemblyCallback);
    return callback;
}

}  // namespace

void MaterialShaderAssembly::Init() { AddAssemblyCallback(&DefaultCallback()); }

void MaterialShaderAssembly::Exit() {
    std::unique_lock<std::mutex> guard(Lock());
    Callbacks().clear();
    RunEnded().wait(guard, [] { return !RunsElsewhere(nullptr); });
}

void MaterialShaderAssembly::AddAssemblyCallback(Callback* callback) {
    std::lock_guard<std::mutex> guard(Lock());
    Callbacks().push_back(callback);
}

void MaterialShaderAssembly::RemoveAssemblyCallback(Callback* callback) {
    std::unique_lock<std::mutex> guard(Lock());
    auto it = std::find(Callbacks().begin(), Callbacks().end(), callback);
    if (it != Callbacks().end()) Callbacks().erase(it);
    // The caller may destroy the callback's owner once this returns.
    RunEnded().wait(guard, [callback] { return !RunsElsewhere(callback); });
}

bool MaterialShaderAssembly::AssembleFromDescription(const Description& description, ShaderMaterial*& material,
                                                     Shader*& shader) {
    std::unique_lock<std::mutex> guard(Lock());
    const std::vector<Callback*> callbacks = Callbacks();
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
        Callback* callback = *it;
        // Removed since the walk began: its owner may be gone.
        if (std::find(Callbacks().begin(), Callbacks().end(), callback) == Callbacks().end()) continue;
        bool claimed = false;
        {
            RunningCall running(callback, guard);
            guard.unlock();
            claimed = (*callback)(description, material, shader);
        }
        if (claimed) return true;
    }
    return false;
}

bool MaterialShaderAssembly::DefaultAssemblyCallback(const Description&, ShaderMaterial*& material, Shader*& shader) {
    shader = ShaderManager::Instance()->CreateShader("ColorShader");
    material = new ColorShaderMaterial();
    return true;
}

size_t MaterialShaderAssembly::GetCallbackCount() {
    std::lock_guard<std::mutex> guard(Lock());
    return Callbacks().size();
}

u64 MaterialShaderAssembly::NewSerial() {
    static std::atomic<u64> last{0};
    return ++last;
}
