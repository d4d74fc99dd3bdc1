// halctool sdsbnk play: starts the event system as the game's sound worker
// does (providers, runtime, driver, event system, bank), enqueues the events
// at 0 ms and runs its ticks offline: begin, complete and 1 ms of mixing each.
// State changes of the sound instances are printed as they happen, then the
// event system's report; the mix can be written as a WAV file.
#include "tools/halctool/CmdSdsbnkPlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "platform/sonder/SonderWav.h"
#include "sound/events/SonderEvents.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace {

// Bounds the run twice: it is the largest value ParseMs accepts for --ms, and the tick limit when
// --ms is absent, so a looping sound cannot keep the command running forever.
constexpr u32 LongestRunMs = 600 * 1000;

// A state other than pending or playing reads as "complete".
const char* StateName(s32 state) {
    switch (state) {
    case SOUND_PENDING:
        return "pending";
    case SOUND_PLAYING:
        return "playing";
    default:
        return "complete";
    }
}

// The captured mix is the tool's output (ten minutes are 77 MB): host memory.
void Capture(const s16* frames, u32 count, void* user) {
    const HostMemory hostMemory;
    auto* all = static_cast<std::vector<s16>*>(user);
    // count is in stereo frames, so 10 frames append 20 samples. The cast widens before the
    // multiplication.
    all->insert(all->end(), frames, frames + size_t(count) * 2);
}

// The name is held as a copy, so Watch can still print it after the instance has left the list.
struct watched {
    std::string name;
    s32 state;
};

// Prints each instance whose state changed since the last look; instances
// gone from the list finished. True while any instance is left.
bool Watch(u32 ms, std::map<u64, watched>& seen) {
    std::map<u64, watched> now;
    s32 it = -1;
    SOUND_INSTANCE_INFO info{};
    while (SonderEnumerateSoundInstances(&it, 0, nullptr, 0, &info)) {
        now[info.soundId] = watched{info.name ? info.name : "", info.state};
    }
    // An id seen for the first time prints its state whatever it is; after that a line appears
    // just when the state differs from the last look.
    for (const auto& [id, w] : now) {
        const auto was = seen.find(id);
        if (was == seen.end() || was->second.state != w.state) std::printf("%u ms %s %s\n", ms, w.name.c_str(), StateName(w.state));
    }
    // Catches a sound that ended between two looks. One already printed as complete gets no second
    // line when it leaves the list.
    for (const auto& [id, w] : seen) {
        if (!now.count(id) && w.state != SOUND_COMPLETE) std::printf("%u ms %s complete\n", ms, w.name.c_str());
    }
    // The new snapshot becomes the baseline for the next call, and the result is taken from it.
    seen.swap(now);
    return !seen.empty();
}

// out is written on success alone. The first character must be a digit because strtoull itself
// would skip blanks and accept a sign, turning "-1" into a huge number. An overflow yields the
// largest value, which the limit refuses: "600000" passes, "600001" does not.
bool ParseMs(const char* text, u32& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != 0 || v > LongestRunMs) return false;
    out = u32(v);
    return true;
}

bool WriteWav(const char* path, const std::vector<s16>& mix) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    const u32 frames = u32(mix.size() / 2);
    // The buffer starts at header size, so the header is filled in place and the samples are
    // appended behind it.
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    if (!SDR_wav_header(file.data(), 32028, 2, frames)) return false;
    file.reserve(file.size() + mix.size() * 2);
    for (s16 v : mix) {
        // Low byte first, as WAV wants it whatever the host's byte order: -2 is 0xFFFE and is
        // stored as FE, FF.
        file.push_back(u8(u16(v) & 0xFF));
        file.push_back(u8(u16(v) >> 8));
    }
    return halctool::WriteHostFile(path, file.data(), file.size());
}

}  // namespace

int SdsbnkPlay(int argc, char** argv) {
    std::vector<const char*> events;
    const char* wavPath = nullptr;
    u32 runMs = 0;
    bool fixedLength = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ms") == 0) {
            if (i + 1 >= argc || !ParseMs(argv[i + 1], runMs)) return halctool::Usage("sdsbnk");
            fixedLength = true;
            ++i;
        } else if (std::strcmp(argv[i], "--wav") == 0) {
            if (i + 1 >= argc) return halctool::Usage("sdsbnk");
            wavPath = argv[++i];
        } else {
            // A word that is neither option is taken as an event name, so events and options may
            // be mixed.
            events.push_back(argv[i]);
        }
    }
    if (argc < 2 || events.empty()) return halctool::Usage("sdsbnk");

    halctool::SetUpDisc();
    PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
    SDR_startup();
    // The library's clock starts at 0 by hand here and is given back to the host at the end of the
    // command.
    SDR_set_ms_count(0);
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    if (driver == nullptr || !SonderStartupEventSystem(driver, 0, nullptr, 0)) {
        return halctool::Fail("the event system did not start: %s", SDR_last_error());
    }
    // Tears down in reverse order of start-up, as the event system was started on the driver. Each
    // exit after a successful start has to call it.
    auto finish = [driver] {
        SonderShutdownEventSystem();
        SDR_close_digital_driver(driver);
        SDR_shutdown();
    };
    SDSSOUNDBANK* bank = SonderAddSoundBank(argv[0]);
    if (bank == nullptr) {
        // Copied before finish() shuts down the library that owns the text.
        const std::string reason = SDR_last_error();
        finish();
        return halctool::Fail("%s: cannot load the bank: %s", argv[0], reason.c_str());
    }
    // Everything is queued before the first tick, so all events start together at 0 ms.
    for (const char* name : events) {
        const char* text = SonderFindEvent(bank, name);
        if (text == nullptr) {
            finish();
            return halctool::Fail("%s: no event %s", argv[0], name);
        }
        if (SonderEnqueueEvent(text, nullptr, 0, 0, 0) == 0) {
            finish();
            return halctool::Fail("%s: event %s was not queued: %s", argv[0], name, SDR_last_error());
        }
    }

    std::vector<s16> mix;
    SDR_start_output(driver, 0);
    if (wavPath) SDR_set_output_capture(driver, Capture, &mix);
    std::map<u64, watched> seen;
    // The flag is separate from the number so that "--ms 0" counts as given: it runs no tick and
    // prints just the report.
    const u32 limit = fixedLength ? runMs : LongestRunMs;
    for (u32 ms = 0; ms < limit; ++ms) {
        SonderBeginEventQueueProcessing();
        const bool left = Watch(ms, seen);
        SonderCompleteEventQueueProcessing();
        // The ms > 0 test keeps an empty list in the very first tick from ending the run. With
        // --ms the loop goes on through silence to the requested length.
        if (!fixedLength && !left && ms > 0) break;
        SDR_service_output(driver, 1);
    }
    if (char* report = SonderTextDumpEventSystem()) {
        std::fputs(report, stdout);
        // The report belongs to the library's allocator, so it goes back through that and not
        // through free().
        SDR_mem_free_lock(report);
    }
    // Capture holds a pointer to mix, so it is detached before the driver closes; the samples stay
    // for WriteWav.
    SDR_set_output_capture(driver, nullptr, nullptr);
    finish();
    SDR_ms_count_use_host();
    if (wavPath && !WriteWav(wavPath, mix)) return halctool::Fail("cannot write %s", wavPath);
    return 0;
}
