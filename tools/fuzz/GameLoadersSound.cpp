// The sound system's loaders as the program runs them: the bank opened by
// the event system and its events played, and a sound file decoded whole as
// an in-memory sample. The runtime's memory is the heap "Sonder": 2 MB, less
// room for the runtime's own records, and a request it cannot serve is
// refused (null), as the heap answers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "sound/events/SonderEvents.h"
#include "sound/events/SoundBank.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/fuzz/ProgramMemory.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {
namespace {

// Blocks of the runtime's memory carry their size in front, so that the
// bytes given out can be counted back; past the budget a request is refused.
constexpr std::size_t kRuntimeBytes = ProgramMemory::kSonderHeapBytes - (std::size_t(512) << 10);
constexpr std::size_t kTag = 16;
std::size_t s_RuntimeLive = 0;

void* RuntimeAlloc(u32 bytes) {
    if (s_RuntimeLive + bytes > kRuntimeBytes) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kTag + bytes));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    s_RuntimeLive += bytes;
    return block + kTag;
}

void RuntimeFree(void* p) {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kTag;
    u32 bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    s_RuntimeLive -= bytes;
    std::free(block);
}

// The runtime started as the sound worker starts it, on the budget above.
class Runtime {
public:
    Runtime() {
        halctool::SetUpDisc();
        PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
        PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
        s_RuntimeLive = 0;
        SDR_mem_use_malloc(&RuntimeAlloc);
        SDR_mem_use_free(&RuntimeFree);
        SDR_startup();
        SDR_set_ms_count(0);
        driver = SDR_open_digital_driver(32028, 16, 2, 0);
    }
    ~Runtime() {
        if (driver) SDR_close_digital_driver(driver);
        SDR_shutdown();
        SDR_mem_use_malloc(nullptr);
        SDR_mem_use_free(nullptr);
        SDR_ms_count_use_host();
    }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    HDIGDRIVER driver = nullptr;
};

// Events played at most, and the frames they run for (1 ms each).
constexpr int kEvents = 64;
constexpr u32 kFrames = 200;

}  // namespace

int GameLoaders::SoundBank(const char* path) {
    Runtime runtime;
    if (runtime.driver == nullptr || !SonderStartupEventSystem(runtime.driver, 0, nullptr, 0)) {
        return halctool::Fail("the event system did not start");
    }
    SDSSOUNDBANK* bank = SonderAddSoundBank(path);
    if (bank == nullptr) {
        SonderShutdownEventSystem();
        return halctool::Fail("'%s': the bank was refused: %s", path, SDR_last_error());
    }
    // Every event of the bank, as the facade plays them, a few at a time.
    std::vector<const char*> texts;
    for (const AssetDefinition* d = bank->definitions; d && texts.size() < size_t(kEvents); d = d->next) {
        if (d->kind == ASSET_EVENT) texts.push_back(d->value);
    }
    SDR_start_output(runtime.driver, 0);
    size_t next = 0;
    for (u32 ms = 0; ms < kFrames; ++ms) {
        for (int i = 0; i < 4 && next < texts.size(); ++i) SonderEnqueueEvent(texts[next++], nullptr, 0, 0, 0);
        SonderBeginEventQueueProcessing();
        s32 it = -1;
        SOUND_INSTANCE_INFO info{};
        while (SonderEnumerateSoundInstances(&it, 0, nullptr, 0, &info)) {
        }
        SonderCompleteEventQueueProcessing();
        SDR_service_output(runtime.driver, 1);
    }
    if (char* report = SonderTextDumpEventSystem()) SDR_mem_free_lock(report);
    SonderShutdownEventSystem();
    return 0;
}

int GameLoaders::SoundSample(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Runtime runtime;
    if (runtime.driver == nullptr) return halctool::Fail("no driver");
    HSAMPLE sample = SDR_allocate_sample_handle(runtime.driver);
    if (sample == nullptr) return halctool::Fail("no sample handle");
    SDR_init_sample(sample, 3);
    const bool loaded = SDR_set_named_sample_file(sample, path, bytes.data(), u32(bytes.size()), 0) != 0;
    if (loaded) {
        SDR_set_sample_loop_count(sample, 0);
        SDR_start_sample(sample);
        std::vector<s16> out(2 * 32);
        for (u32 ms = 0; ms < kFrames && SDR_sample_status(sample) != 2; ++ms) SDR_mix(runtime.driver, out.data(), 32);
    }
    SDR_release_sample_handle(sample);
    return loaded ? 0 : halctool::Fail("'%s': %s", path, SDR_last_error());
}

}  // namespace fuzz
