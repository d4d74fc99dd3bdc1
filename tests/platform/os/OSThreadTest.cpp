#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/OSThread.h"

namespace {

struct Probe {
    std::atomic<int> runs{0};
    OSThread* seenCurrent = nullptr;
    void* seenSlots[OS_THREAD_SPECIFIC_MAX] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
    size_t hostStackSize = 0;
    OSSemaphore* gate = nullptr;
};

void* ProbeBody(void* arg) {
    auto* p = static_cast<Probe*>(arg);
    if (p->gate != nullptr) {
        OSWaitSemaphore(p->gate);
    }
    p->seenCurrent = OSGetCurrentThread();
    for (s32 i = 0; i < OS_THREAD_SPECIFIC_MAX; ++i) {
        p->seenSlots[i] = OSGetThreadSpecific(i);
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &p->hostStackSize);
        pthread_attr_destroy(&attr);
    }
    p->runs++;
    return reinterpret_cast<void*>(uintptr_t(0xC0FFEE));
}

}  // namespace

TEST(OSThreadTest, CreatedThreadWaitsForResumeThenRunsAndJoins) {
    OSSetThreadSpecific(0, reinterpret_cast<void*>(0x1234));
    Probe probe;
    OSSemaphore gate;
    OSInitSemaphore(&gate, 0);
    probe.gate = &gate;
    OSThread thread;
    u8 stack[4096];
    ASSERT_TRUE(OSCreateThread(&thread, ProbeBody, &probe, stack + sizeof stack, sizeof stack, 16, 1, "Probe"));
    EXPECT_STREQ("Probe", OSGetThreadName(&thread));
    EXPECT_EQ(4096u, thread.stackSize);
    EXPECT_EQ(stack, thread.stackEnd);
    // Suspended: nothing runs yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, probe.runs.load());
    EXPECT_FALSE(OSIsThreadTerminated(&thread));

    EXPECT_EQ(1, OSResumeThread(&thread));
    OSSignalSemaphore(&gate);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0xC0FFEE)), result);
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    EXPECT_EQ(1, probe.runs.load());
    EXPECT_EQ(&thread, probe.seenCurrent);
    // A new thread starts with empty slots whatever its creator holds.
    EXPECT_EQ(nullptr, probe.seenSlots[0]);
    EXPECT_EQ(nullptr, probe.seenSlots[1]);
    // The caller asked for 4 KB; the host stack is never below 256 KB.
    EXPECT_GE(probe.hostStackSize, size_t(OS_HOST_MIN_STACK_SIZE));
    // Joining again still succeeds and gives the same value.
    result = nullptr;
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0xC0FFEE)), result);
    OSSetThreadSpecific(0, nullptr);
}

TEST(OSThreadTest, RejectsBadArgumentsAndUnjoinedReuse) {
    Probe probe;
    OSThread thread;
    EXPECT_FALSE(OSCreateThread(nullptr, ProbeBody, &probe, nullptr, 0, 16, 0));
    EXPECT_FALSE(OSCreateThread(&thread, nullptr, &probe, nullptr, 0, 16, 0));
    EXPECT_FALSE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, -1, 0));
    EXPECT_FALSE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, 32, 0));

    // Never created: nothing to join, nothing running.
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    EXPECT_EQ(-1, OSResumeThread(&thread));

    ASSERT_TRUE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, 0, 0));
    EXPECT_FALSE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, 0, 0)) << "still suspended";
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    ASSERT_TRUE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, 31, 0)) << "joined record is reusable";
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(2, probe.runs.load());
}

TEST(OSThreadTest, JoiningOneselfFailsInsteadOfHanging) {
    struct Self {
        OSThread thread;
        BOOL joined = 1;
    } self;
    auto body = [](void* arg) -> void* {
        auto* s = static_cast<Self*>(arg);
        s->joined = OSJoinThread(&s->thread, nullptr);
        return nullptr;
    };
    ASSERT_TRUE(OSCreateThread(&self.thread, body, &self, nullptr, 0, 16, 0));
    OSResumeThread(&self.thread);
    ASSERT_TRUE(OSJoinThread(&self.thread, nullptr));
    EXPECT_FALSE(self.joined);
}

TEST(OSThreadTest, RecordDestroyedBeforeItsThreadEndsIsSafe) {
    OSSemaphore gate;
    OSInitSemaphore(&gate, 0);
    Probe probe;
    probe.gate = &gate;
    {
        OSThread thread;
        ASSERT_TRUE(OSCreateThread(&thread, ProbeBody, &probe, nullptr, 0, 16, 0));
        OSResumeThread(&thread);
    }
    // The body still runs after its record went away (it must not touch it).
    probe.seenCurrent = nullptr;
    OSSignalSemaphore(&gate);
    for (int i = 0; i < 2000 && probe.runs.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(1, probe.runs.load());
}

TEST(OSThreadTest, CurrentThreadOfForeignThreadIsStableAndDescribesItsStack) {
    OSThread* mainRecord = OSGetCurrentThread();
    ASSERT_NE(nullptr, mainRecord);
    EXPECT_EQ(mainRecord, OSGetCurrentThread());
    EXPECT_FALSE(OSIsThreadTerminated(mainRecord));
    EXPECT_FALSE(OSJoinThread(mainRecord, nullptr));
    int local = 0;
    u8* here = reinterpret_cast<u8*>(&local);
    EXPECT_LT(mainRecord->stackEnd, here);
    EXPECT_GT(mainRecord->stackBase, here);

    OSThread* other = nullptr;
    std::thread t([&] { other = OSGetCurrentThread(); });
    t.join();
    EXPECT_NE(mainRecord, other);
}

// Virtual time: a host thread that is not ours still sleeps wall time; the
// main thread's sleep only settles while no thread of ours sleeps on the clock.
TEST(OSThreadTest, SleepTicksInVirtualTimeByThread) {
    OSSetVirtualTime(true);
    const OSTime before = OSGetTime();
    std::chrono::steady_clock::duration slept{};
    std::thread foreign([&] {
        auto start = std::chrono::steady_clock::now();
        OSSleepTicks(OSMillisecondsToTicks(20));
        slept = std::chrono::steady_clock::now() - start;
    });
    foreign.join();
    OSSleepTicks(OSMillisecondsToTicks(20));
    EXPECT_EQ(before, OSGetTime()) << "nobody sleeps on the clock: the main thread's sleep leaves it";
    OSSetVirtualTime(false);
    EXPECT_GE(slept, std::chrono::milliseconds(19));
    OSSleepTicks(0);  // yields, returns
    OSSleepTicks(-5);
}

// The present's retrace wait polls with yields for most of every frame: the
// poll must leave the processor to others and still notice the change. How
// soon (within 250 us of a round) is OSPollPacingTest's, on its own clock: a
// wall-time bound here failed whenever the loaded machine woke the thread late.
TEST(OSThreadTest, PollingWithYieldSleepsButNoticesTheChange) {
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        flag = true;
    });
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto cpu0 = cpu();
    while (!flag) OSYieldThread();
    const auto used = cpu() - cpu0;
    setter.join();
    EXPECT_LT(used, std::chrono::milliseconds(40));  // a spinning poll uses about all of the 150 ms
}

namespace {

// Times the calling thread went to sleep (each is a host context switch).
long Sleeps() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}

}  // namespace

// A value that is known to stay as it is until some time (the retrace count
// with a clock) is polled with one sleep, not a wake every 250 us.
TEST(OSThreadTest, PollOfAQuietValueSleepsUntilItMayChange) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(60);
    const long sleeps0 = Sleeps();
    while (Clock::now() < until) {
        OSHostPollQuietUntil(until);
        OSYieldThread();
    }
    // Waking at `until` itself is OSPollPacingTest's, on its own clock.
    EXPECT_LE(Sleeps() - sleeps0, 3);  // short sleeps would take about 240
}

TEST(OSMutexTest, RecursiveForOwnerExclusiveForOthers) {
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex));  // re-entry

    auto otherTry = [&] {
        BOOL got = 0;
        std::thread t([&] {
            got = OSTryLockMutex(&mutex);
            if (got) {
                OSUnlockMutex(&mutex);
            }
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(otherTry());
    // An unlock from a thread that does not hold it changes nothing.
    std::thread intruder([&] { OSUnlockMutex(&mutex); });
    intruder.join();
    EXPECT_FALSE(otherTry());

    OSUnlockMutex(&mutex);
    EXPECT_FALSE(otherTry()) << "held once more";
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(otherTry());
    OSUnlockMutex(&mutex);  // extra unlock: ignored
    EXPECT_TRUE(otherTry());
}

TEST(OSMutexTest, SerialisesThreads) {
    OSMutex mutex;
    OSInitMutex(&mutex);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 20000; ++n) {
                OSLockMutex(&mutex);
                OSLockMutex(&mutex);
                counter = counter + 1;
                OSUnlockMutex(&mutex);
                OSUnlockMutex(&mutex);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(80000, counter);
}

TEST(OSSemaphoreTest, CountsAndBlocks) {
    OSSemaphore sem;
    OSInitSemaphore(&sem, 0);
    EXPECT_EQ(0, OSTryWaitSemaphore(&sem));
    EXPECT_EQ(0, OSGetSemaphoreCount(&sem)) << "a failed try must not go negative";
    EXPECT_EQ(0, OSSignalSemaphore(&sem));
    EXPECT_EQ(1, OSSignalSemaphore(&sem));
    EXPECT_EQ(2, OSTryWaitSemaphore(&sem));
    EXPECT_EQ(1, OSWaitSemaphore(&sem));
    EXPECT_EQ(0, OSGetSemaphoreCount(&sem));

    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        OSWaitSemaphore(&sem);
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(passed.load());
    OSSignalSemaphore(&sem);
    waiter.join();
    EXPECT_TRUE(passed.load());
    EXPECT_EQ(0, OSGetSemaphoreCount(&sem));
}

namespace {

TEST(OSScheduler, CountsPerThreadAndReturnsPreviousCount) {
    EXPECT_EQ(OSDisableScheduler(), 0);
    EXPECT_EQ(OSDisableScheduler(), 1);
    s32 seenOnOtherThread = -1;
    std::thread other([&] { seenOnOtherThread = OSDisableScheduler(); OSEnableScheduler(); });
    other.join();
    EXPECT_EQ(seenOnOtherThread, 0);
    EXPECT_EQ(OSEnableScheduler(), 2);
    EXPECT_EQ(OSEnableScheduler(), 1);
    EXPECT_EQ(OSEnableScheduler(), 0);  // never below zero
    EXPECT_EQ(OSDisableScheduler(), 0);
    EXPECT_EQ(OSEnableScheduler(), 1);
}

}  // namespace
