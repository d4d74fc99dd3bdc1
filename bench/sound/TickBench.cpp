// The worker's tick while a song streams and 8 UI sounds play, beside the
// idle tick (bench_sound's BM_IdleTick): queue processing, the deferred-call
// scan and the music watch with its volume, goal < 100 us.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/EventStepText.h"
#include "sound/events/SonderEvents.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/songgen/DemoSong.h"
#include "tools/soundbuild/BankWriter.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

// Builds one start-sound step through the event API and returns its text, so an event line in the
// bank can be made by joining strings. The sound is named inside its bank: "UI/Click" becomes the
// list "UI.SDSBNK/UI/Click:1:". The labels matter later, because the timed tick finds the song by
// its "WorkoutMusic" label.
std::string Start(const std::string& sound, const char* labels, s32 stream) {
    HMEMDUMP e = SDR_create_event();
    const std::string list = "UI.SDSBNK/" + sound + ":1:";
    // Loop count 0: the sounds go on for the whole run.
    SDR_add_start_sound_event_step(e, list.c_str(), "", "", "", "", labels, stream, 1, 0, 0, 0x80, 0, "", 1.0f, 1.0f,
                                   1.0f, 1.0f, 0);
    // The closed event's text has to be given back, so it is copied into a string before the free.
    // A null result becomes an empty string, since a std::string cannot be built from null.
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the bank and the song to a temporary folder named after the process id, so that two runs
// at once don't share one, and removes the folder at the end. The object has to outlive the event
// system that reads from it.
struct busy_disc {
    std::filesystem::path Root = std::filesystem::temp_directory_path() / ("sound-tick-" + std::to_string(getpid()));
    busy_disc() {
        std::filesystem::create_directories(Root / "Sound/SOUNDBANKS");
        soundbuild::BankWriter w;
        soundbuild::bank_entry events;
        events.Name = events.FileName = "UI.evt";
        const std::string text = "Song=" + Start("M/006 Song", "Music,WorkoutMusic", 1) + "\nClick=" +
                                 Start("UI/Click", "UI", 0) + "\n";
        events.Data = soundbuild::BankWriter::Text(text);
        events.AssetLength = events.Data.size();
        w.Add(events);

        // The samples are interleaved stereo, so the encoder's frame count is half of the vector's
        // size.
        const std::vector<s16> pcm = demosong::Make(6, 0);
        std::vector<u8> song;
        soundbuild::VornAudioEncode(pcm.data(), u32(pcm.size() / 2), 2, 32028, {}, song, nullptr);
        WriteFile(Root / "Sound/SOUNDBANKS/song.VORNA", song);
        // The song's entry holds only a name, a file name and a length; its bytes lie beside the
        // bank in song.VORNA. The click below carries its bytes in the bank itself.
        soundbuild::bank_entry s;
        s.Name = "M/006 Song";
        s.FileName = "song.VORNA";
        s.Type = ".VORNA";
        s.AssetLength = song.size();
        w.Add(s);

        std::vector<s16> click(2 * 3203, 1000);  // 100 ms
        soundbuild::bank_entry c;
        c.Name = "UI/Click";
        c.FileName = "Click.VORNA";
        c.Type = ".VORNA";
        soundbuild::VornAudioEncode(click.data(), 3203, 2, 32028, {}, c.Data, nullptr);
        c.AssetLength = c.Data.size();
        w.Add(c);
        WriteFile(Root / "Sound/SOUNDBANKS/UI.SDSBNK", w.Write());
        DVDSetRoot(Root.c_str());
        FileSystem::Instance()->SetShortcut("[SOUND_BASE]", "/Sound");
    }
    ~busy_disc() { std::filesystem::remove_all(Root); }
};

void BM_TickWithSongAnd8UiSounds(benchmark::State& state) {
    busy_disc disc;
    // Both sounds are Vorn-audio, so the decoder is registered before any of them starts.
    PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
    SDR_startup();
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    SonderStartupEventSystem(driver, 0, nullptr, 0);
    SDSSOUNDBANK* bank = SonderAddSoundBank("/Sound/SOUNDBANKS/UI.SDSBNK");
    if (bank == nullptr || SonderFindEvent(bank, "UI/Song") == nullptr) {
        state.SkipWithError("no bank or no song event");
        return;
    }
    SonderEnqueueEvent(SonderFindEvent(bank, "UI/Song"), nullptr, 0, 0, 0);
    // Eight starts of the same event give eight instances of one click. Enqueuing only queues
    // them; the untimed ticks below bring them to life.
    for (int i = 0; i < 8; ++i) SonderEnqueueEvent(SonderFindEvent(bank, "UI/Click"), nullptr, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {  // pending, then playing
        SonderBeginEventQueueProcessing();
        SonderCompleteEventQueueProcessing();
    }
    s32 playing = 0;
    for (auto _ : state) {
        SonderBeginEventQueueProcessing();
        // A cursor of -1 begins a new enumeration, so it is reset before the second search. The
        // loop body is empty because the scan itself is the cost being measured.
        s32 cursor = -1;
        SOUND_INSTANCE_INFO info{};
        while (SonderEnumerateSoundInstances(&cursor, SOUND_PENDING, "#", 0, &info)) {
        }
        cursor = -1;
        // Only the first match is taken, and info is read only when there is one.
        if (SonderEnumerateSoundInstances(&cursor, 0, "WorkoutMusic", 0, &info)) {
            if (info.stream != nullptr) SDR_stream_error(info.stream);
            // The levels are set again on each tick though they don't change, so the call is part
            // of the measured time.
            SDR_set_sample_volume_levels(info.sample, 0.6f, 0.6f);
        }
        SonderCompleteEventQueueProcessing();
    }
    // Counted after the timing but before the shutdown ends the sounds. The song and eight clicks
    // make 9; a lower count means that the ticks carried less load than the label says.
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    while (SonderEnumerateSoundInstances(&cursor, SOUND_PLAYING, "", 0, &info)) ++playing;
    SonderShutdownEventSystem();
    SDR_close_digital_driver(driver);
    SDR_shutdown();
    state.counters["playing"] = playing;
    state.SetLabel("goal: < 100 us, beside BM_IdleTick");
}
BENCHMARK(BM_TickWithSongAnd8UiSounds)->Unit(benchmark::kMicrosecond);

}  // namespace
