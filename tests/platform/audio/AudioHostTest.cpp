// The audio output headless: one-millisecond steps, the WAV dump, the
// handshake with the sound worker and the present hook.
#include "platform/audio/AudioHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AI.h"
#include "platform/os/OSTime.h"
#include "platform/host/HostOptions.h"

#include "tests/support/TestFolder.h"

namespace {

class AudioHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostGetOptions().headless = true;
        AudioHostReset();
    }
    void TearDown() override {
        AudioHostReset();
        HostGetOptions().headless = false;
    }
    std::string Path(const char* name) { return folder.Path(name); }
    const TestFolder folder{"audio_host"};
};

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

unsigned Le32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24;
}

struct Counting {
    std::vector<unsigned> counts;
    s16 next = 0;
};

// Frames numbered from 0 on the left channel, their negation on the right.
void Numbered(s16* frames, u32 count, void* user) {
    auto* c = static_cast<Counting*>(user);
    c->counts.push_back(count);
    for (u32 i = 0; i < count; ++i) {
        frames[2 * i] = c->next;
        frames[2 * i + 1] = s16(-c->next);
        ++c->next;
    }
}

}  // namespace

TEST_F(AudioHostTest, StepsMixThe32028FramesOfASecondAndMoveTheClock) {
    Counting c;
    AudioHostSetMix(&Numbered, &c);
    AudioHostStep(1000);
    ASSERT_EQ(c.counts.size(), 1000u);
    unsigned total = 0;
    for (unsigned n : c.counts) {
        EXPECT_TRUE(n == 32 || n == 33) << n;
        total += n;
    }
    EXPECT_EQ(total, 32028u);
    EXPECT_EQ(c.counts[0], 32u);  // 32.028 frames due after 1 ms
    EXPECT_EQ(AudioHostMs(), 1000u);
}

// Worked by hand: 1 s is 32,028 frames of 4 bytes, 128,112 data bytes, RIFF
// size 128,148 = 0x0001F494; the header is rewritten only at whole seconds
// of audio and at the end.
TEST_F(AudioHostTest, TheDumpIsAWavWhoseSizesFollowEverySecondAndTheEnd) {
    const std::string path = Path("dump.wav");
    ASSERT_TRUE(AudioHostStart(path.c_str()));
    Counting c;
    AudioHostSetMix(&Numbered, &c);
    AudioHostStep(1000);
    std::vector<unsigned char> file = ReadFile(path);
    ASSERT_EQ(file.size(), 44u + 128112u);
    const unsigned char header[] = {'R', 'I', 'F', 'F', 0x94, 0xF4, 0x01, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16,  0,   0,   0,   1,    0,    2,    0,    0x1C, 0x7D, 0, 0, 0x70, 0xF4, 0x01, 0x00,
                                    4,   0,   16,  0,   'd',  'a',  't',  'a',  0x70, 0xF4, 0x01, 0x00};
    ASSERT_EQ(std::vector<unsigned char>(header, header + 44), std::vector<unsigned char>(file.begin(), file.begin() + 44));
    // Frame 1: left 1, right -1 (0xFFFF).
    EXPECT_EQ(file[48], 1);
    EXPECT_EQ(file[50], 0xFF);
    EXPECT_EQ(file[51], 0xFF);

    AudioHostStep(500);  // 16,014 frames more, not yet in the header
    file = ReadFile(path);
    EXPECT_EQ(Le32(file, 40), 128112u);
    EXPECT_EQ(AudioHostDumpedFrames(), 48042u);
    AudioHostFinish();
    file = ReadFile(path);
    EXPECT_EQ(file.size(), 44u + 48042u * 4);
    EXPECT_EQ(Le32(file, 40), 48042u * 4);
    EXPECT_EQ(Le32(file, 4), 48042u * 4 + 36);
    std::remove(path.c_str());
}

TEST_F(AudioHostTest, WithoutAMixTheOutputIsSilence) {
    const std::string path = Path("silence.wav");
    ASSERT_TRUE(AudioHostStart(path.c_str()));
    AudioHostStep(3);
    AudioHostFinish();
    const std::vector<unsigned char> file = ReadFile(path);
    ASSERT_EQ(file.size(), 44u + 96u * 4);  // 96.084 frames due after 3 ms
    for (size_t i = 44; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
    std::remove(path.c_str());
}

TEST_F(AudioHostTest, ADumpThatCannotBeCreatedFailsTheStart) {
    EXPECT_FALSE(AudioHostStart("/nonexistent-folder/x/dump.wav"));
}

// Each presented frame of 1/60 s is mixed as 16 or 17 steps: 50 ms every
// three frames, 10 s (320,280 frames) after 600.
TEST_F(AudioHostTest, EachPresentedFrameIsSixteenOrSeventeenSteps) {
    const std::string path = Path("frames.wav");
    ASSERT_TRUE(AudioHostStart(path.c_str()));
    const unsigned expected[] = {16, 33, 50, 66, 83, 100};
    for (unsigned want : expected) {
        AudioHostFramePresented();
        EXPECT_EQ(AudioHostMs(), want);
    }
    for (int i = 6; i < 600; ++i) AudioHostFramePresented();
    EXPECT_EQ(AudioHostMs(), 10000u);
    EXPECT_EQ(AudioHostDumpedFrames(), 320280u);
    AudioHostFinish();
    std::remove(path.c_str());
}

// The worker's tick runs at each step's clock before its frames are mixed;
// with no steps it still ticks (a caller waiting on it never hangs).
TEST_F(AudioHostTest, EveryStepFirstLetsTheWorkerTickAtItsClock) {
    std::atomic<bool> stop{false};
    std::atomic<unsigned> ticks{0};
    std::set<unsigned> clocks;
    AudioHostWorkerBegin();
    std::thread worker([&] {
        while (!stop.load()) {
            AudioHostWorkerSleep();
            clocks.insert(AudioHostMs());  // only this thread until joined
            ++ticks;
        }
        AudioHostWorkerEnd();
    });
    while (ticks.load() < 3) std::this_thread::yield();  // ticks at an unchanged clock
    EXPECT_EQ(AudioHostMs(), 0u);
    AudioHostStep(200);
    stop = true;
    worker.join();
    for (unsigned ms = 0; ms < 200; ++ms) EXPECT_EQ(clocks.count(ms), 1u) << ms;
}

// Headless, a thread beside the main one (the game's loader) that hands the
// worker a call goes on only once the worker's tick has run, as the console's
// higher-priority sound thread would have it: side by side their order would
// follow the host's timing. The tick here lets the waker go first whenever it
// can (for up to 200 ms), the host's worst case.
TEST_F(AudioHostTest, AWakeFromAThreadBesideTheMainOneReturnsAfterTheTickItAskedFor) {
    OSSetVirtualTime(true);  // this thread is the main one
    struct Restore {
        ~Restore() { OSSetVirtualTime(false); }
    } restore;
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
        const std::lock_guard<std::mutex> lock(orderLock);
        order.push_back(what);
    };
    const auto noted = [&](const char* what) {
        const std::lock_guard<std::mutex> lock(orderLock);
        return std::find(order.begin(), order.end(), what) != order.end();
    };
    std::atomic<bool> stop{false};
    AudioHostWorkerBegin();
    std::thread worker([&] {
        while (!stop.load()) {
            if (!AudioHostWorkerSleep() || stop.load()) continue;
            for (int i = 0; i < 200 && !noted("loader"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            note("tick");
        }
        AudioHostWorkerEnd();
    });
    std::thread loader([&] {
        AudioHostWakeWorker();
        note("loader");
    });
    loader.join();
    stop = true;
    AudioHostWakeWorker();  // the main thread's wake: the worker sees the stop
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "loader"}));
}

TEST_F(AudioHostTest, TheCompressorSettingIsKept) {
    AXSetCompressor(1);
    EXPECT_EQ(AXGetCompressor(), 1u);
    AXSetCompressor(0);
    EXPECT_EQ(AXGetCompressor(), 0u);
}

// A worker that never ticks again (hung): the step gives up after 10 s.
TEST_F(AudioHostTest, AStepWaitingTenSecondsForATickIsFatal) {
    EXPECT_EXIT(
        {
            AudioHostWorkerBegin();
            AudioHostStep(1);
        },
        ::testing::ExitedWithCode(226), "did not tick for 10 s");
}
