#include "base/threads/Thread.h"

#include "base/memory/MemoryStartup.h"

#include <algorithm>
#include <chrono>

std::vector<Thread*>& Thread::Threads() {
    // Never destroyed: threads may still end while static objects go away.
    static auto* list = new std::vector<Thread*>();
    return *list;
}

CriticalSection& Thread::ThreadsLock() {
    static auto* lock = new CriticalSection();
    return *lock;
}

Thread::Thread(const Body& body_, void* argument_, int priority, unsigned stackSize_,
               ThreadFlags /*flags*/, const char* name_)
    : name(name_),
      osThread(nullptr),
      stack(nullptr),
      running(true),
      body(body_),
      argument(argument_),
      stackSize(stackSize_),
      self(this) {
    u32 size = stackSize != 0 ? stackSize : kDefaultStackSize;
    osThread = new OSThread();
    // The host runs the body on a host stack; this block keeps the console's
    // memory budget (and its heap) true.
    stack = new u8[size];
    s32 osPriority = std::clamp(priority, OS_PRIORITY_MIN, OS_PRIORITY_MAX);
    CriticalSection& cs = ThreadsLock();
    cs.Lock();
    if (OSCreateThread(osThread, &Threaded::ThreadExecution, this, stack + size, size, osPriority, 1,
                       name.c_str()) &&
        OSResumeThread(osThread) >= 0) {
        Threads().push_back(this);
    } else {
        running = false;
    }
    cs.Unlock();
}

Thread::~Thread() {
    running = false;
    if (osThread != nullptr && OSGetCurrentThread() != osThread) {
        OSJoinThread(osThread, nullptr);
    }
    CriticalSection& cs = ThreadsLock();
    cs.Lock();
    std::vector<Thread*>& list = Threads();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    cs.Unlock();
    delete osThread;
    delete[] stack;
}

bool Thread::Join(OSThread* handle) { return handle != nullptr && OSJoinThread(handle, nullptr) == 1; }

bool Thread::KillAllThreads(unsigned timeoutMs) {
    CriticalSection& cs = ThreadsLock();
    cs.Lock();
    for (Thread* thread : Threads()) {
        thread->running = false;
    }
    cs.Unlock();
    // Bodies may create or delete threads while they stop, so the list is
    // re-read under the lock on every round instead of joining outside it.
    // Wall time, also in virtual-time runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool allEnded = true;
        cs.Lock();
        for (Thread* thread : Threads()) {
            if (thread->osThread != OSGetCurrentThread() && !OSIsThreadTerminated(thread->osThread)) {
                thread->running = false;
                allEnded = false;
            }
        }
        cs.Unlock();
        if (allEnded) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
}

void* Thread::Threaded::ThreadExecution(void* raw) {
    Thread* thread = static_cast<Thread*>(raw);
    // Zeroed per-thread block in slot 0, fresh hint stacks, stack record.
    MemoryStartup::AttachThread();
    unsigned result = thread->body(ThreadArgument{thread->self, thread->argument});
    thread->running = false;
    MemoryStartup::DetachThread();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}
