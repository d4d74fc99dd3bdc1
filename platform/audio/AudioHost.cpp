#include "platform/audio/AudioHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AI.h"
#include "platform/audio/AudioSdlDevice.h"
#include "platform/audio/AudioWavFile.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"

namespace {

constexpr auto StepTimeout = std::chrono::seconds(10);

struct Output {
    // Held while frames are pulled and while what is pulled changes.
    std::mutex pullLock;
    AudioHostMix mix = nullptr;
    void* user = nullptr;
    AudioHostMix second = nullptr;
    void* secondUser = nullptr;
    std::vector<s16> secondFrames;  // grows to the largest pull, then stays
    AudioWavFile* dump = nullptr;
    AudioSdlDevice* device = nullptr;
    bool deviceTried = false;  // opened once per run: a failure stays silence
    u64 framesMixed = 0;  // stepped frames, due by the clock
    std::atomic<u32> ms{0};
    u64 presented = 0;  // frames presented since AudioHostStart

    // The worker handshake: steps issued, the step the worker's current tick
    // serves and the last one whose tick finished.
    std::mutex stepLock;
    std::condition_variable changed;
    OSHostCondition workerWake;  // the worker's sleep: idle for the settle
    OSHostCondition tickDone;    // a hand-off's wait for its tick: idle too
    s32 workers = 0;
    u64 issued = 0, serving = 0, completed = 0;
    bool wakeAsked = false;
    std::thread::id workerThread;  // the thread that sleeps as the worker
};

Output& State() {
    static Output* output = new Output;  // outlives every thread at exit
    return *output;
}

// Pulls count frames into out (silence without a mix) and dumps them.
void PullLocked(Output& o, s16* out, u32 count) {
    if (o.mix) {
        o.mix(out, count, o.user);
    } else {
        std::memset(out, 0, size_t(count) * 4);
    }
    if (o.second) {
        if (o.secondFrames.size() < size_t(count) * 2) o.secondFrames.resize(size_t(count) * 2);
        o.second(o.secondFrames.data(), count, o.secondUser);
        for (size_t i = 0; i < size_t(count) * 2; ++i) {
            const s32 sum = s32(out[i]) + s32(o.secondFrames[i]);
            out[i] = s16(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
        }
    }
    if (o.dump) o.dump->Write(out, count);
}

void DevicePull(s16* frames, u32 count) {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.pullLock);
    PullLocked(o, frames, count);
}

[[noreturn]] void StepFatal() {
    std::fputs("audio: the sound worker did not tick for 10 s\n", stderr);
    Output& o = State();
    {
        const std::lock_guard<std::mutex> lock(o.pullLock);
        if (o.dump) o.dump->UpdateSizes();
    }
    std::fflush(stderr);
    std::_Exit(226);
}

// Lets a registered worker run one tick at the current clock and waits
// until that tick has finished (stepLock held).
void IssueTickLocked(Output& o, std::unique_lock<std::mutex>& lock) {
    if (o.workers == 0) return;
    const u64 step = ++o.issued;
    o.workerWake.NotifyAll();
    o.changed.notify_all();
    if (!o.changed.wait_for(lock, StepTimeout, [&] { return o.completed >= step || o.workers == 0; })) StepFatal();
}

void WaitForTick(Output& o) {
    std::unique_lock<std::mutex> lock(o.stepLock);
    IssueTickLocked(o, lock);
}

// A thread beside the main one hands the worker a tick and waits for its end
// as idle (stepLock held): a tick that sleeps on the virtual clock (or waits
// for the main thread) still lets the frames go on, and a worker that leaves
// (a reset) ends the wait.
void HandOffTickLocked(Output& o, std::unique_lock<std::mutex>& lock) {
    if (o.workers == 0) return;
    const u64 step = ++o.issued;
    o.workerWake.NotifyAll();
    o.changed.notify_all();
    o.tickDone.Wait(lock, [&] { return o.completed >= step || o.workers == 0; });
}

}  // namespace

void AudioHostSetMix(AudioHostMix mix, void* user) {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.pullLock);
    o.mix = mix;
    o.user = mix ? user : nullptr;
}

void AudioHostSetSecondMix(AudioHostMix mix, void* user) {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.pullLock);
    o.second = mix;
    o.secondUser = mix ? user : nullptr;
}

bool AudioHostStepped() { return HostGetOptions().headless; }

u32 AudioHostMs() { return State().ms.load(std::memory_order_acquire); }

bool AudioHostStart(const char* dumpPath) {
    Output& o = State();
    if (dumpPath != nullptr && dumpPath[0] != '\0') {
        AudioWavFile* dump = AudioWavFile::Create(dumpPath);
        if (dump == nullptr) return false;
        const std::lock_guard<std::mutex> lock(o.pullLock);
        delete o.dump;
        o.dump = dump;
    }
    o.presented = 0;
    // In a window the device opens here, on the main thread: SDL keeps
    // per-thread state for the thread that opens it.
    if (!AudioHostStepped()) AXInit();
    return true;
}

void AudioHostFinish() {
    Output& o = State();
    AudioSdlDevice* device = nullptr;
    {
        const std::lock_guard<std::mutex> lock(o.pullLock);
        device = o.device;
        o.device = nullptr;
    }
    delete device;  // outside the lock: its last pull takes it
    const std::lock_guard<std::mutex> lock(o.pullLock);
    delete o.dump;
    o.dump = nullptr;
}

void AudioHostStep(u32 ms) {
    Output& o = State();
    // The ticks run while no other thread of ours is busy.
    OSHostSettle();
    std::vector<s16> frames;
    for (u32 i = 0; i < ms; ++i) {
        WaitForTick(o);
        {
            const std::lock_guard<std::mutex> lock(o.pullLock);
            // Frames due by the clock, so 32,028 a second exactly.
            const u64 due = (u64(o.ms.load()) + 1) * AI_SAMPLE_RATE / 1000;
            const u32 count = u32(due - o.framesMixed);
            o.framesMixed = due;
            frames.resize(size_t(count) * 2);
            PullLocked(o, frames.data(), count);
        }
        o.ms.fetch_add(1, std::memory_order_acq_rel);
    }
    // Whatever the ticks handed on has run before the caller goes on.
    OSHostSettle();
}

void AudioHostFramePresented() {
    Output& o = State();
    // Only the presenting thread steps, so the count needs no lock.
    const u64 target = ++o.presented * 1000 / 60;
    const u64 now = o.ms.load();
    if (target > now) AudioHostStep(u32(target - now));
}

void AudioHostWorkerBegin() {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.stepLock);
    ++o.workers;
    o.serving = o.issued;
    o.completed = o.issued;
}

bool AudioHostWorkerSleep() {
    Output& o = State();
    if (!AudioHostStepped()) {
        OSSleepTicks(OSMillisecondsToTicks(1));
        return true;
    }
    std::unique_lock<std::mutex> lock(o.stepLock);
    o.workerThread = std::this_thread::get_id();
    o.completed = o.serving;
    o.changed.notify_all();
    o.tickDone.NotifyAll();
    bool asked = o.wakeAsked || o.issued != o.serving;
    if (!asked) {
        const std::chrono::nanoseconds pause = std::chrono::milliseconds(1);
        o.workerWake.WaitOnce(lock, &pause);
        asked = o.wakeAsked || o.issued != o.serving;
    }
    o.wakeAsked = false;
    o.serving = o.issued;
    // Virtual time: nothing is due between steps and wakes, so a tick at a
    // wall-clock moment would only make the run depend on the host's timing.
    return asked || !OSIsVirtualTime();
}

void AudioHostWakeWorker() {
    Output& o = State();
    {
        std::unique_lock<std::mutex> lock(o.stepLock);
        // Virtual time, a thread other than the main thread and the worker
        // (the game's loader): the worker's tick runs before the caller goes
        // on, as the console's higher-priority sound thread would. Side by
        // side, the order of what both do (draws from the one random sequence
        // among them) would follow the host's timing.
        if (AudioHostStepped() && OSIsVirtualTime() && !OSHostIsMainThread() &&
            std::this_thread::get_id() != o.workerThread) {
            HandOffTickLocked(o, lock);
            return;
        }
        o.wakeAsked = true;
        o.workerWake.NotifyAll();
    }
    // The main thread goes on once the tick (and what it handed on) is done.
    OSHostSettle();
}

void AudioHostWorkerEnd() {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.stepLock);
    if (o.workers > 0) --o.workers;
    o.completed = o.issued;
    o.changed.notify_all();
    o.tickDone.NotifyAll();
}

u32 AudioHostDumpedFrames() {
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.pullLock);
    return o.dump ? o.dump->Frames() : 0;
}

void AudioHostReset() {
    AudioHostFinish();
    Output& o = State();
    const std::lock_guard<std::mutex> lock(o.pullLock);
    o.mix = nullptr;
    o.user = nullptr;
    o.second = nullptr;
    o.secondUser = nullptr;
    o.framesMixed = 0;
    o.presented = 0;
    o.deviceTried = false;
    o.ms.store(0);
}

// --- The console's calls ---

namespace {
std::atomic<u32> s_Compressor{0};
}

void AIInit(u8*) {}

void AXInit() {
    if (AudioHostStepped()) return;
    Output& o = State();
    {
        const std::lock_guard<std::mutex> lock(o.pullLock);
        if (o.device || o.deviceTried) return;
        o.deviceTried = true;
    }
    // Opened outside the lock: the device may pull at once.
    std::string why;
    AudioSdlDevice* device = AudioSdlDevice::Open(&DevicePull, &why);
    if (device == nullptr) {
        const std::string& dump = HostGetOptions().dumpAudioFile;
        if (why.empty()) why = "none found";
        if (dump.empty()) {
            std::fprintf(stderr, "audio: no sound device (%s): the sound goes nowhere; --dump-audio FILE keeps it\n",
                         why.c_str());
        } else {
            std::fprintf(stderr, "audio: no sound device (%s): the sound goes only to %s\n", why.c_str(), dump.c_str());
        }
    }
    {
        const std::lock_guard<std::mutex> lock(o.pullLock);
        if (o.device == nullptr) std::swap(o.device, device);
    }
    delete device;  // a second one opened meanwhile
}

void MIXInit() {}

void AXSetCompressor(u32 on) { s_Compressor.store(on); }
u32 AXGetCompressor() { return s_Compressor.load(); }
