/*
 * Follows threads from construction, which already starts them, to join and deletion, and checks
 * the heap they begin in and the flag that stops them. One body records what it sees into a Seen
 * passed as its argument; the other loops until `running` is cleared. The recorded fields are
 * mostly plain, so the tests read them only after joining.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/memory/HeapManager.h"
#include "base/memory/MemoryHint.h"
#include "base/threads/Thread.h"

namespace {

struct Seen {
    std::atomic<int> calls{0};
    Thread* thread = nullptr;
    void* argument = nullptr;
    bool runningInside = false;
    void* slot0 = nullptr;
    bool slot0Zeroed = false;
    // 99 is a value no test expects, so a body that never ran cannot pass for one that saw heap 0.
    unsigned heapInside = 99;
    unsigned fallbackInside = 99;
    unsigned depthInside = 99;
    OSThread* current = nullptr;
};

// Runs on the new thread and writes into the test's local Seen, which therefore has to outlive the
// thread. The 7 is the exit value that a later join hands back.
unsigned RecordBody(ThreadArgument const& arg) {
    auto* seen = static_cast<Seen*>(arg.argument);
    seen->thread = arg.thread;
    seen->argument = arg.argument;
    seen->runningInside = arg.thread->running;
    seen->slot0 = OSGetThreadSpecific(0);
    seen->heapInside = MemoryHint::GetCurrentHeap();
    seen->fallbackInside = MemoryHint::GetFallbackHeap();
    seen->depthInside = MemoryHint::GetHeapDepth();
    seen->current = OSGetCurrentThread();
    seen->calls++;
    return 7;
}

// Runs until its owner clears `running`.
unsigned CooperativeBody(ThreadArgument const& arg) {
    auto* loops = static_cast<std::atomic<int>*>(arg.argument);
    // Clearing the flag is the only way out of this loop, and the short sleep bounds how long it
    // takes to be noticed.
    while (arg.thread->running) {
        (*loops)++;
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    return 0;
}

// The pointer is compared but not followed, so the address of a deleted thread may be passed. The
// lock covers the whole search because the list can change as threads come and go.
bool Listed(Thread* thread) {
    CriticalSection& cs = Thread::ThreadsLock();
    cs.Lock();
    const auto& list = Thread::Threads();
    bool found = std::find(list.begin(), list.end(), thread) != list.end();
    cs.Unlock();
    return found;
}

}  // namespace

TEST(ThreadTest, BodyGetsThreadAndArgumentOnItsOwnThreadWithDefaultStack) {
    Seen seen;
    auto* thread = new Thread(Thread::Body(&RecordBody), &seen, 16, 0, 0, "X");
    EXPECT_STREQ("X", thread->name.c_str());
    // A stack size of 0 selects the default of 65536 bytes in the system's record, while the
    // Thread keeps the 0 it was given.
    EXPECT_EQ(65536u, thread->osThread->stackSize);
    EXPECT_EQ(0u, thread->stackSize) << "the size as given";
    EXPECT_EQ(thread, thread->self);
    EXPECT_TRUE(Listed(thread));
    ASSERT_TRUE(Thread::Join(thread->osThread));
    EXPECT_EQ(1, seen.calls.load());
    EXPECT_EQ(thread, seen.thread);
    EXPECT_EQ(&seen, seen.argument);
    EXPECT_TRUE(seen.runningInside);
    EXPECT_FALSE(thread->running) << "cleared when the body returned";
    EXPECT_EQ(thread->osThread, seen.current);
    EXPECT_NE(nullptr, seen.slot0);
    EXPECT_NE(OSGetThreadSpecific(0), seen.slot0) << "a block of its own";
    void* result = nullptr;
    // Joining a second time still succeeds and yields the body's return value, carried inside a
    // pointer.
    EXPECT_TRUE(OSJoinThread(thread->osThread, &result));
    EXPECT_EQ(7u, static_cast<unsigned>(reinterpret_cast<uintptr_t>(result)));
    delete thread;
    EXPECT_FALSE(Listed(thread));
}

TEST(ThreadTest, JoinRejectsNullHandle) { EXPECT_FALSE(Thread::Join(nullptr)); }

TEST(ThreadTest, NewThreadStartsInHeapZeroWhateverItsCreatorsHint) {
    Seen seen;
    Thread* thread = nullptr;
    {
        // The hint covers only the construction. The creator's heap 1 should supply the stack, yet
        // the body should see heap 0.
        MemoryHint hint(1, 0);
        thread = new Thread(Thread::Body(&RecordBody), &seen, 16, 4096, 0, "Hinted");
    }
    ASSERT_TRUE(Thread::Join(thread->osThread));
    EXPECT_EQ(0u, seen.heapInside);
    EXPECT_EQ(0u, seen.fallbackInside);
    EXPECT_EQ(1u, seen.depthInside) << "only the base entry";
    HeapManager::HeapFunctions* functions = nullptr;
    // The owner is looked up before the delete, while the stack still belongs to the thread. A
    // null owner means the block came from none of the heaps, and the last check is skipped.
    Heap* stackOwner = HeapManager::FindHeapData(thread->stack, false, functions);
    delete thread;
    if (stackOwner == nullptr) {
        GTEST_SKIP() << "operator new does not route to the heaps in this build";
    }
    EXPECT_EQ(HeapManager::GetHeap(1), stackOwner) << "the stack comes from the creator's heap";
}

TEST(ThreadTest, DestructorStopsCooperativeBodyAndJoins) {
    std::atomic<int> loops{0};
    auto* thread = new Thread(Thread::Body(&CooperativeBody), &loops, 24, 0, 0, "Coop");
    // Waiting for three rounds makes sure that the delete meets a running body, not one that has
    // yet to start.
    while (loops.load() < 3) {
        std::this_thread::yield();
    }
    OSThread* record = thread->osThread;
    (void)record;
    delete thread;  // returns only after the body saw `running` false
    int after = loops.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(after, loops.load()) << "the body no longer runs";
}

TEST(ThreadTest, KillAllThreadsStopsEveryCooperativeThread) {
    std::atomic<int> loopsA{0};
    std::atomic<int> loopsB{0};
    auto* a = new Thread(Thread::Body(&CooperativeBody), &loopsA, 16, 0, 0, "A");
    auto* b = new Thread(Thread::Body(&CooperativeBody), &loopsB, 16, 0, 0, "B");
    // This stops the threads but does not free the Thread objects, which is why both can be
    // inspected and are then deleted here.
    EXPECT_TRUE(Thread::KillAllThreads());
    EXPECT_FALSE(a->running);
    EXPECT_FALSE(b->running);
    EXPECT_TRUE(OSIsThreadTerminated(a->osThread));
    EXPECT_TRUE(OSIsThreadTerminated(b->osThread));
    delete a;
    delete b;
}

TEST(ThreadTest, OutOfRangePriorityStillRuns) {
    Seen seen;
    Thread thread(Thread::Body(&RecordBody), &seen, 99, 0, 0, "Low");
    ASSERT_TRUE(Thread::Join(thread.osThread));
    EXPECT_EQ(1, seen.calls.load());
    // The priority of 99 is limited to the maximum rather than refused.
    EXPECT_EQ(OS_PRIORITY_MAX, thread.osThread->priority);
}
