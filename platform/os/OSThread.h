#pragma once
// Threads, locks and per-thread slots of the console OS, on host threads.
//
// Records (OSThread, OSMutex, OSSemaphore) are allocated by the caller, as on
// the console; each holds its own host backing. Host threads run truly in
// parallel; priorities are recorded but do not order execution. There is no
// forced cancellation: a thread ends by returning from its function.
#include "platform/os/OSTime.h"
#include "platform/os/OSTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// ---- Per-thread slots ----------------------------------------------------

// Per-thread slots (the console has two); zero for a new thread.
constexpr s32 OS_THREAD_SPECIFIC_MAX = 2;
void* OSGetThreadSpecific(s32 index);
void OSSetThreadSpecific(s32 index, void* ptr);

// ---- Interrupts ------------------------------------------------------------

// "Interrupts disabled" on a multi-core host: one global recursive lock.
// OSDisableInterrupts takes it and returns the previous level (true when the
// calling thread did not hold it yet); OSRestoreInterrupts(level) releases the
// hold that the matching Disable took.
BOOL OSDisableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);

// ---- Scheduler -------------------------------------------------------------

// The console stops thread switching; host threads run on several cores at
// once, so nothing is stopped here: only a per-thread nesting count is kept
// (callers that need exclusion take a real lock). Each returns the calling
// thread's count before the call; Enable never takes it below 0.
s32 OSDisableScheduler();
s32 OSEnableScheduler();

// Host additions. Whether the calling thread has interrupts disabled.
bool OSHostInterruptsDisabled();
// Interrupts raised while a thread had them disabled are delivered when that
// thread enables them again: the hook runs after every OSRestoreInterrupts
// that leaves the thread with interrupts enabled (outside the lock). One hook
// (the graphics stand-in's); null removes it.
using OSHostInterruptHook = void (*)();
void OSHostSetInterruptHook(OSHostInterruptHook hook);

// ---- Threads ---------------------------------------------------------------

constexpr s32 OS_PRIORITY_MIN = 0;   // highest
constexpr s32 OS_PRIORITY_MAX = 31;  // lowest
// Host stacks never go below this, whatever the caller asked for (host code
// such as the sanitizers and the C library needs more than console code).
constexpr u32 OS_HOST_MIN_STACK_SIZE = 256u * 1024u;
constexpr u32 OS_THREAD_NAME_MAX = 32;  // bytes including the terminator

using OSThreadFunc = void* (*)(void* arg);

struct OSThreadState;  // host backing, shared with the running host thread

struct OSThread {
    OSThread() = default;
    // A record destroyed while its thread still runs lets the thread finish
    // on its own; the host backing outlives the record.
    ~OSThread();
    OSThread(const OSThread&) = delete;
    OSThread& operator=(const OSThread&) = delete;

    // As given to OSCreateThread. The caller's stack is recorded, not used:
    // the host thread runs on a host stack of max(stackSize, 256 KB).
    // stackBase is the top (stacks grow down), stackEnd = stackBase - stackSize.
    // Records adopted by OSGetCurrentThread describe the real host stack.
    OSThreadFunc func = nullptr;
    void* param = nullptr;
    u8* stackBase = nullptr;
    u8* stackEnd = nullptr;
    u32 stackSize = 0;
    s32 priority = 0;
    u16 attr = 0;
    char name[OS_THREAD_NAME_MAX] = {};

    std::shared_ptr<OSThreadState> host;
};

// Prepares a suspended thread (suspend count 1); OSResumeThread starts it.
// False for a null record or function, a priority outside 0..31, or a record
// whose previous thread has not been joined yet. The attribute word is
// recorded; every thread stays joinable. name may be null.
BOOL OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* stackTop,
                    u32 stackSize, s32 priority, u16 attr, const char* name = nullptr);

// Sets the recorded name (truncated to 31 bytes) and, when running, the host name.
void OSSetThreadName(OSThread* thread, const char* name);
const char* OSGetThreadName(const OSThread* thread);

// Lowers the suspend count; the thread starts when it reaches 0. Returns the
// count before the call (-1 for a record that was never created).
s32 OSResumeThread(OSThread* thread);

// Waits until the thread's function returned; its result goes to *val when
// val is not null. False for a record that was never created and for the
// calling thread itself (joining oneself would never return).
BOOL OSJoinThread(OSThread* thread, void** val);

// True once the function returned, and for a record that was never created
// (nothing runs there). False while suspended or running.
BOOL OSIsThreadTerminated(OSThread* thread);

// The calling thread's record. Threads not made by OSCreateThread (the main
// thread, host threads) get a record of their own on first call.
OSThread* OSGetCurrentThread();

s32 OSGetThreadPriority(const OSThread* thread);
// Lets other threads run. A thread that keeps yielding without work in between
// (a poll) sleeps briefly between polls after its first 50 us, so that polling
// does not hold a host core; it notices a change at most 250 us late.
void OSYieldThread();
// Sleeps the calling thread for the given time-base ticks. Virtual-time runs
// (OSHost.h): a thread of ours sleeps until the virtual clock reaches the
// deadline; the main thread settles and moves the clock only while a thread of
// ours sleeps on it; other host threads sleep wall time.
void OSSleepTicks(OSTime ticks);
// Host addition, for a value that changes at a known time (the retrace count):
// its reader tells the calling thread that the value stays as read until
// `when`. A thread that polls it (the read and a yield, again and again)
// sleeps until then at its second yield instead of waking every 250 us. A
// yield without a read just before, or after other work, ignores it.
void OSHostPollQuietUntil(std::chrono::steady_clock::time_point when);

// ---- Mutexes ---------------------------------------------------------------

// Recursive: the owner may lock again and must unlock as often. Unlocking a
// mutex that the caller does not hold is ignored.
// The word under an OSMutex: 0 free, 1 held, 2 held with a blocked host
// waiter. Every operation is sequentially consistent: the unlock's exchange
// orders it before the scan for scheduled waiters (OSHostMutexUnlocked), so
// that scan needs no fence of its own.
struct OSHostLockWord {
    bool try_lock() {
        u32 expected = 0;
        return state.compare_exchange_strong(expected, 1);
    }
    void lock() {
        if (!try_lock()) LockContended();
    }
    void unlock() {
        if (state.exchange(0) == 2) state.notify_one();
    }
    void LockContended();

    std::atomic<u32> state{0};
};

struct OSMutex {
    OSMutex() = default;
    OSMutex(const OSMutex&) = delete;
    OSMutex& operator=(const OSMutex&) = delete;

    OSHostLockWord lock;
    std::atomic<std::thread::id> owner{};
    s32 count = 0;  // written by the owner only
};

void OSInitMutex(OSMutex* mutex);  // the mutex must not be held
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
BOOL OSTryLockMutex(OSMutex* mutex);

// ---- Semaphores ------------------------------------------------------------

// Counting semaphore. Every operation returns the count before the call.
struct OSSemaphore {
    OSSemaphore() = default;
    OSSemaphore(const OSSemaphore&) = delete;
    OSSemaphore& operator=(const OSSemaphore&) = delete;

    std::mutex lock;
    std::condition_variable changed;
    s32 count = 0;
};

void OSInitSemaphore(OSSemaphore* sem, s32 count);  // no thread may be waiting
s32 OSWaitSemaphore(OSSemaphore* sem);               // blocks while the count is 0
s32 OSTryWaitSemaphore(OSSemaphore* sem);            // decrements only when above 0
s32 OSSignalSemaphore(OSSemaphore* sem);
s32 OSGetSemaphoreCount(OSSemaphore* sem);
