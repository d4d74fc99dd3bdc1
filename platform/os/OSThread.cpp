#include "platform/os/OSThread.h"
#include "platform/os/OSHostSchedule.h"
#include "platform/os/OSPollPacing.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Shared by the record and the host thread, so either may go first.
struct OSThreadState {
    enum class Phase { Suspended, Running, Terminated };

    std::mutex lock;
    std::condition_variable changed;
    Phase phase = Phase::Suspended;
    s32 suspendCount = 1;
    void* exitValue = nullptr;
    pthread_t handle{};
    bool started = false;    // pthread_create succeeded
    bool reaped = false;     // pthread_join or pthread_detach done
    bool adopted = false;    // record of a thread not made by OSCreateThread
};

namespace {

thread_local OSThread* tCurrent = nullptr;

struct StartInfo {
    OSThread* record;
    std::shared_ptr<OSThreadState> state;
    OSThreadFunc func;
    void* param;
    OSHostMember* member;  // counted busy from the start, so a settle waits for it
};

void SetHostName(pthread_t handle, const char* name) {
    // Linux limits thread names to 15 bytes.
    char shortName[16] = {};
    std::memcpy(shortName, name, std::min(std::strlen(name), sizeof shortName - 1));
    pthread_setname_np(handle, shortName);
}

void* HostEntry(void* raw) {
    std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(raw));
    tCurrent = info->record;
    OSHostAttachThread(info->member);
    void* result = info->func(info->param);
    tCurrent = nullptr;
    // Idle for good before a joiner can see the end.
    OSHostLeaveThread();
    {
        std::lock_guard<std::mutex> guard(info->state->lock);
        info->state->exitValue = result;
        info->state->phase = OSThreadState::Phase::Terminated;
    }
    info->state->changed.notify_all();
    return result;
}

// Starts the host thread of a record whose suspend count reached 0.
// Called with state.lock held.
bool StartHost(OSThread* thread, OSThreadState& state) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t size = std::max<size_t>(thread->stackSize, OS_HOST_MIN_STACK_SIZE);
    size = (size + 4095) & ~size_t(4095);
    pthread_attr_setstacksize(&attr, size);
    auto* info = new StartInfo{thread, thread->host, thread->func, thread->param, OSHostRegisterThread(thread->name)};
    int rc = pthread_create(&state.handle, &attr, HostEntry, info);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        OSHostDropThread(info->member);
        delete info;
        std::fprintf(stderr, "OSResumeThread: host thread creation failed (%d)\n", rc);
        return false;
    }
    state.started = true;
    state.phase = OSThreadState::Phase::Running;
    if (thread->name[0] != '\0') {
        SetHostName(state.handle, thread->name);
    }
    return true;
}

}  // namespace

OSThread::~OSThread() {
    if (!host || host->adopted) {
        return;
    }
    std::unique_lock<std::mutex> guard(host->lock);
    if (host->started && !host->reaped) {
        host->reaped = true;
        if (host->phase == OSThreadState::Phase::Terminated) {
            pthread_t handle = host->handle;
            guard.unlock();
            pthread_join(handle, nullptr);
        } else {
            pthread_detach(host->handle);
        }
    }
}

BOOL OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* stackTop,
                    u32 stackSize, s32 priority, u16 attr, const char* name) {
    if (thread == nullptr || func == nullptr || priority < OS_PRIORITY_MIN ||
        priority > OS_PRIORITY_MAX) {
        return 0;
    }
    if (thread->host) {
        std::lock_guard<std::mutex> guard(thread->host->lock);
        // A record may be reused only after its previous thread was joined.
        if (thread->host->adopted || (thread->host->started && !thread->host->reaped) ||
            (!thread->host->started && thread->host->phase == OSThreadState::Phase::Suspended)) {
            return 0;
        }
    }
    thread->func = func;
    thread->param = param;
    thread->stackBase = static_cast<u8*>(stackTop);
    thread->stackEnd = stackTop != nullptr ? thread->stackBase - stackSize : nullptr;
    thread->stackSize = stackSize;
    thread->priority = priority;
    thread->attr = attr;
    thread->name[0] = '\0';
    if (name != nullptr) {
        std::snprintf(thread->name, sizeof thread->name, "%s", name);
    }
    thread->host = std::make_shared<OSThreadState>();
    return 1;
}

void OSSetThreadName(OSThread* thread, const char* name) {
    if (thread == nullptr) {
        return;
    }
    std::snprintf(thread->name, sizeof thread->name, "%s", name != nullptr ? name : "");
    if (thread->host) {
        std::lock_guard<std::mutex> guard(thread->host->lock);
        if (thread->host->started && thread->host->phase == OSThreadState::Phase::Running) {
            SetHostName(thread->host->handle, thread->name);
        }
    }
}

const char* OSGetThreadName(const OSThread* thread) {
    return thread != nullptr ? thread->name : "";
}

s32 OSResumeThread(OSThread* thread) {
    if (thread == nullptr || !thread->host) {
        return -1;
    }
    OSThreadState& state = *thread->host;
    s32 previous;
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        previous = state.suspendCount;
        if (state.suspendCount > 0) {
            --state.suspendCount;
            if (state.suspendCount == 0 && !state.started && !state.adopted) {
                started = StartHost(thread, state);
                if (!started) {
                    // The host refused a thread: report it as ended so joiners do not wait forever.
                    state.phase = OSThreadState::Phase::Terminated;
                    state.changed.notify_all();
                }
            }
        }
    }
    if (started) OSHostSettle();
    return previous;
}

BOOL OSJoinThread(OSThread* thread, void** val) {
    if (thread == nullptr || !thread->host || thread == tCurrent || thread->host->adopted) {
        return 0;
    }
    std::shared_ptr<OSThreadState> state = thread->host;
    OSHostMainWaitFor([&] {
        std::lock_guard<std::mutex> guard(state->lock);
        return state->phase == OSThreadState::Phase::Terminated;
    });
    std::unique_lock<std::mutex> guard(state->lock);
    state->changed.wait(guard, [&] { return state->phase == OSThreadState::Phase::Terminated; });
    bool reap = state->started && !state->reaped;
    state->reaped = true;
    void* result = state->exitValue;
    pthread_t handle = state->handle;
    guard.unlock();
    if (reap) {
        pthread_join(handle, nullptr);
    }
    if (val != nullptr) {
        *val = result;
    }
    return 1;
}

BOOL OSIsThreadTerminated(OSThread* thread) {
    if (thread == nullptr || !thread->host) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(thread->host->lock);
    return thread->host->phase == OSThreadState::Phase::Terminated ? 1 : 0;
}

OSThread* OSGetCurrentThread() {
    if (tCurrent == nullptr) {
        // Adopted record for a thread we did not create; lives as long as the thread.
        thread_local OSThread adopted;
        if (!adopted.host) {
            adopted.host = std::make_shared<OSThreadState>();
            adopted.host->adopted = true;
            adopted.host->phase = OSThreadState::Phase::Running;
            adopted.host->suspendCount = 0;
            adopted.priority = 16;
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                void* low = nullptr;
                size_t size = 0;
                if (pthread_attr_getstack(&attr, &low, &size) == 0) {
                    adopted.stackEnd = static_cast<u8*>(low);
                    adopted.stackBase = adopted.stackEnd + size;
                    adopted.stackSize = static_cast<u32>(std::min<size_t>(size, 0xFFFFFFFFu));
                }
                pthread_attr_destroy(&attr);
            }
        }
        tCurrent = &adopted;
    }
    return tCurrent;
}

s32 OSGetThreadPriority(const OSThread* thread) {
    return thread != nullptr ? thread->priority : -1;
}

// The console's yield only lets threads of the same priority run; a thread
// polling with it keeps its processor busy, which costs nothing there. Here it
// would hold a host core at full load (file reads while the drive works poll
// this way): OSPollPacing turns a poll into short sleeps, and a poll of a
// value that is known not to change before some time (OSHostPollQuietUntil)
// into one sleep until then (every wake costs a host context switch).
namespace {

thread_local OSPollPacing tPoll;

}  // namespace

void OSHostPollQuietUntil(std::chrono::steady_clock::time_point when) { tPoll.QuietUntil(when); }

void OSYieldThread() {
    OSHostSettle();
    const OSPollPacing::Wait wait = tPoll.Next(OSPollPacing::Clock::now());
    switch (wait.kind) {
        case OSPollPacing::Wait::SleepUntil:
            std::this_thread::sleep_until(wait.until);
            break;
        case OSPollPacing::Wait::SleepFor:
            std::this_thread::sleep_for(wait.duration);
            break;
        case OSPollPacing::Wait::Yield:
            std::this_thread::yield();
            break;
    }
    tPoll.Returned(OSPollPacing::Clock::now());
}

void OSSleepTicks(OSTime ticks) {
    if (OSIsVirtualTime()) {
        if (OSHostCurrentMember() != nullptr && ticks > 0) {
            OSHostVirtualSleep(ticks);
            return;
        }
        if (OSHostIsMainThread() && !OSHostInterruptsDisabled()) {
            OSHostMainSleep(std::max<OSTime>(ticks, 0));
            return;
        }
    }
    if (ticks <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(OSTicksToMicroseconds(ticks)));
}
