#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/threads/WorkerThread.h"

namespace {

struct Job {
    std::atomic<bool> started{false};
    std::atomic<int> runs{0};
    std::atomic<int> sum{0};
    OSThread* ranOn = nullptr;
    int sleepMs = 0;

    void Run(void* argument) {
        started = true;
        if (sleepMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        }
        ranOn = OSGetCurrentThread();
        sum += *static_cast<int*>(argument);
        runs++;
    }
};

bool WaitDone(WorkerThread& worker) {
    for (int i = 0; i < 5000; ++i) {
        if (worker.IsWorkDone()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST(WorkerThreadTest, RunsJobsOneAfterAnotherOnTheWorker) {
    WorkerThread worker(16, 0, 0, "Startup");
    EXPECT_TRUE(worker.IsWorkDone()) << "idle right after construction";
    Job job;
    Delegate<void, void*> run(&job, &Job::Run);
    int values[] = {1, 10, 100};
    for (int& v : values) {
        worker.StartWork(&run, &v);
        ASSERT_TRUE(WaitDone(worker));
    }
    EXPECT_EQ(3, job.runs.load());
    EXPECT_EQ(111, job.sum.load());
    EXPECT_EQ(worker.thread->osThread, job.ranOn);
    EXPECT_TRUE(worker.IsWorkDone());
}

TEST(WorkerThreadTest, NotDoneUntilJobFinishedAndDoneSeen) {
    WorkerThread worker(24, 0, 0, "Loader");
    Job job;
    job.sleepMs = 30;
    Delegate<void, void*> run(&job, &Job::Run);
    int one = 1;
    worker.StartWork(&run, &one);
    EXPECT_FALSE(worker.IsWorkDone());
    ASSERT_TRUE(WaitDone(worker));
    EXPECT_EQ(1, job.runs.load());
}

TEST(WorkerThreadTest, DestroyingFinishesTheRunningJobFirst) {
    Job job;
    job.sleepMs = 50;
    Delegate<void, void*> run(&job, &Job::Run);
    int one = 1;
    {
        WorkerThread worker(16, 0, 0, "Streamer");
        worker.StartWork(&run, &one);
        // Destroy the worker while the job runs.
        while (!job.started) {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(1, job.runs.load());
}

TEST(WorkerThreadTest, IdleWorkerStopsPromptly) {
    auto start = std::chrono::steady_clock::now();
    {
        WorkerThread worker(16, 0, 0, "Idle");
    }
    // One poll interval (100 ms) at most, with generous slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The reset path: KillAllThreads only clears `running`, and an idle worker
// (sleeping between polls) notices it within one poll interval, in windowed
// and in headless (virtual-time) runs.
TEST(WorkerThreadTest, KillAllThreadsStopsAnIdleWorker) {
    for (bool virtualTime : {false, true}) {
        OSSetVirtualTime(virtualTime);
        {
            WorkerThread worker(24, 0, 0, "Loader");
            Job job;
            Delegate<void, void*> run(&job, &Job::Run);
            int one = 1;
            worker.StartWork(&run, &one);
            ASSERT_TRUE(WaitDone(worker)) << virtualTime;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(Thread::KillAllThreads(1000)) << virtualTime;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << virtualTime;
            EXPECT_TRUE(OSIsThreadTerminated(worker.thread->osThread)) << virtualTime;
            EXPECT_EQ(1, job.runs.load()) << virtualTime;
        }
        OSSetVirtualTime(false);
    }
}

// Headless runs: a job handed over by the main thread has run when the owner
// next looks, whatever the host's timing; one that sleeps on the clock is done
// at the frame its sleep ends, not at a wall-clock moment.
TEST(WorkerThreadTest, InVirtualTimeTheOwnerSeesTheJobDoneAtAFixedFrame) {
    OSSetVirtualTime(true);
    {
        WorkerThread worker(24, 0, 0, "Loader");
        Job job;
        Delegate<void, void*> run(&job, &Job::Run);
        int one = 1;
        for (int round = 0; round < 50; ++round) {
            worker.StartWork(&run, &one);
            ASSERT_TRUE(worker.IsWorkDone()) << "round " << round;
        }
        EXPECT_EQ(50, job.runs.load());

        struct Sleeper {
            std::atomic<int> runs{0};
            void Run(void*) {
                OSSleepTicks(2 * OS_TIMER_CLOCK / 60);
                ++runs;
            }
        } sleeper;
        Delegate<void, void*> nap(&sleeper, &Sleeper::Run);
        worker.StartWork(&nap, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(worker.IsWorkDone());
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        EXPECT_FALSE(worker.IsWorkDone());
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        EXPECT_TRUE(worker.IsWorkDone());
        EXPECT_EQ(1, sleeper.runs.load());
    }
    OSSetVirtualTime(false);
}
