// Start, control, cache and persist steps against a bank on the test disc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderWav.h"
#include "sound/SoundTestSupport.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/SoundInstances.h"
#include "sound/events/SoundSteps.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/soundbuild/BankWriter.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

// FileName is what follows the last slash: Sfx/A.wav gives A.wav. A name without a slash is taken
// whole, because rfind then returns npos and npos + 1 wraps to 0.
soundbuild::bank_entry StepEntry(const std::string& name, const std::vector<u8>& data) {
    soundbuild::bank_entry e;
    e.Name = name;
    e.FileName = name.substr(name.rfind('/') + 1);
    e.Data = data;
    e.AssetLength = data.size();
    return e;
}
std::vector<u8> Text(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// A header for 32028 Hz, the rate the test driver is opened with, then 4 bytes of value 1 per
// frame: Wav(100) is the header and 400 bytes.
std::vector<u8> Wav(u32 frames) {
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(file.data(), 32028, 2, frames);
    file.resize(file.size() + frames * 4, 1);
    return file;
}

// The fixture keeps the engine's global state (handle heap, driver, seed, limits, banks,
// instances, sources) fresh for each test: SetUp builds it and TearDown takes it apart in
// dependency order. Tests drive it by Start and Run, which go through real step texts, and look at
// the outcome through Last and the global lists.
class SoundStepsTest : public soundtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        // First, because names, payloads, instances and sources made later live behind handles in
        // this block.
        Handle_Init(Block.data(), s32(Block.size()));
        s_Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        // A fixed seed makes the draws predictable: a test runs Lcg from state 1 alongside and
        // expects the same numbers.
        s_RandomSeed = 1;
        // The limits are global and TearDown does not touch them, so a "Music 1" set by an earlier
        // test has to be dropped here.
        SonderSetSoundLabelLimitsInternal(nullptr);
        // Has to be registered before a test streams Song.vorna, which is decoded through this
        // provider.
        PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
        std::vector<s16> pcm(4000, 100);
        std::vector<u8> vorna;
        soundbuild::VornAudioEncode(pcm.data(), 4000, 1, 16000, {}, vorna, nullptr);
        soundbuild::BankWriter w;
        w.Add(StepEntry("Sfx/A.wav", Wav(100)));
        w.Add(StepEntry("Sfx/B.wav", Wav(200)));
        w.Add(StepEntry("Sfx/B.wav.markup", Text("# user markers=3\nLoopStart=10\nLoopEnd=90\nHit=40\n")));
        w.Add(StepEntry("Music/Song.vorna", vorna));
        w.Add(StepEntry("Sounds.evt", Text("Done=9;3;4;done;\n")));
        w.Add(StepEntry("P.pst", Text("Half=0x1000\nVolume=0.5\n=\n\n")));
        // Sounds the platform cannot open or play, and one whose own file is absent.
        w.Add(StepEntry("Sfx/Junk.vorna", std::vector<u8>(300, 0x5A)));
        w.Add(StepEntry("Sfx/Junk.wav", std::vector<u8>(300, 0x5A)));
        // An entry with a length but no data: the bank refers to a file Away.wav of 500 bytes,
        // which is never written to the disc. Finding the sound works, loading it fails.
        soundbuild::bank_entry away;
        away.Name = "Sfx/Away.wav";
        away.FileName = "Away.wav";
        away.AssetLength = 500;
        w.Add(away);
        Write("UI.SDSBNK", w.Write());
        // Start lists name sounds by this file name followed by the entry name, as in
        // UI.SDSBNK/Sfx/A.wav. If the assertion fails, gtest skips the test body but still runs
        // TearDown.
        ASSERT_NE(SonderAddSoundBankInternal("UI.SDSBNK"), nullptr);
    }
    void TearDown() override {
        // Refresh may give null when there is no instance, hence the check in the loop condition.
        const Handle* list = s_SoundInstances.Refresh();
        for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
            SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
            if (s->stream) {
                // The sample of a streaming instance is the stream's own, so closing the stream is
                // enough; releasing the sample as well would give it back twice.
                SDR_close_stream(s->stream);
            } else {
                SDR_release_sample_handle(s->sample);
            }
        }
        for (PersistedPreset& p : s_PersistedPresets) p = PersistedPreset{};
        // Drop every source with its data, as instance destruction and uncaching would.
        while (s_SoundSources.count) {
            const Handle h = s_SoundSources.Refresh()[0];
            // Several instances and cache steps may hold the source. Setting the count to 1 makes
            // a single Sound_Free the last release, so the list gets shorter each pass and the
            // loop ends. The list is fetched again each time because the free changes it.
            Handle_Get<SoundSource>(h)->referenceCount = 1;
            Sound_Free(h);
        }
        s_SoundInstances.Free();
        s_SoundSources.Free();
        Container_FreeAll();
        SDR_close_digital_driver(s_Driver);
        s_Driver = nullptr;
        // Last of the engine's parts: the lists and sources released above are reached through
        // handles, which are gone after this.
        Handle_Shutdown();
        DiscTest::TearDown();
    }

    // Builds a start step and runs it.
    s32 Start(const char* list, const char* labels = "Sfx", u16 delayMin = 0, u16 delayMax = 0, f32 volumeMin = 1,
              f32 volumeMax = 1, s32 stream = 0, const char* loopStart = "", const char* loopEnd = "",
              const char* completion = "", s32 canLoad = 1) {
        // The step makes the whole trip: built as an event, closed to text, parsed back, then run.
        // The result is 1 or 0 from ExecuteStartSound, or -1 when the text gave no step. The text
        // is freed only after the step has run.
        HMEMDUMP e = SDR_create_event();
        SDR_add_start_sound_event_step(e, list, "", completion, loopStart, loopEnd, labels, stream, canLoad, delayMin,
                                       delayMax, 0x80, 1, "", volumeMin, volumeMax, 1.0f, 1.0f, 0);
        char* text = SDR_close_event(e);
        alignas(8) char buffer[4096];
        EVENT_STEP_INFO* step = nullptr;
        SDR_next_event_step(text, &step, buffer, sizeof buffer);
        s32 ok = step ? ExecuteStartSound(step, "pay", 3, 0, 2, 2) : -1;
        SDR_mem_free_lock(text);
        return ok;
    }
    // Runs the first step of a literal event text. In the texts used below the third field picks
    // the kind: 2 controls, 5 caches, 6 uncaches, 8 persists. A text that does not parse, or a
    // step of another kind, gives -1, which keeps it apart from a step that ran and failed with 0.
    // The target matters to control steps alone.
    s32 Run(const char* text, u64 target = 0) {
        alignas(8) char buffer[4096];
        EVENT_STEP_INFO* step = nullptr;
        SDR_next_event_step(text, &step, buffer, sizeof buffer);
        if (step == nullptr) return -1;
        switch (step->type) {
        case EVENT_STEP_CONTROL_SOUNDS:
            return ExecuteControlSounds(step, target);
        case EVENT_STEP_CACHE_SOUNDS:
            return ExecuteCacheSounds(step, 1);
        case EVENT_STEP_UNCACHE_SOUNDS:
            return ExecuteCacheSounds(step, 0);
        case EVENT_STEP_PERSIST_PRESET:
            return Persist_Create(step);
        default:
            return -1;
        }
    }
    // The newest instance, relying on new ones being appended to the list; null when there is
    // none.
    SoundInstance* Last() {
        const Handle* list = s_SoundInstances.Refresh();
        return list && s_SoundInstances.count ? Handle_Get<SoundInstance>(list[s_SoundInstances.count - 1]) : nullptr;
    }
    std::vector<u8> Block = std::vector<u8>(256 * 1024);
};

// The test's own copy of the engine's generator. It advances the caller's state, so that state can
// be compared with s_RandomSeed afterwards, and returns the upper 20 bits. From state 1 the next
// state is 1015568748 and the draw 247941.
u32 Lcg(u32& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 12;
}

TEST_F(SoundStepsTest, WeightedChoiceFollowsTheGenerator) {
    u32 state = 1;
    int b = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:UI.SDSBNK/Sfx/B.wav:3:"), 1);
        // Weights 1 and 3 add up to 4: a remainder of 0 picks A, 1 to 3 pick B. The first draw,
        // 247941, leaves 1, so the first sound is B.
        const bool expectB = Lcg(state) % 4 >= 1;
        b += expectB;
        EXPECT_STREQ(Handle_Get<char>(Last()->name), expectB ? "UI.SDSBNK/Sfx/B.wav" : "UI.SDSBNK/Sfx/A.wav") << i;
    }
    // Equal states after 40 starts show that each start drew exactly once: equal delay and volume
    // bounds cost no draw.
    EXPECT_EQ(s_RandomSeed, state);
    EXPECT_GT(b, 20);
    // All weights 0: the first entry, no draw.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:0:UI.SDSBNK/Sfx/B.wav:0:"), 1);
    EXPECT_STREQ(Handle_Get<char>(Last()->name), "UI.SDSBNK/Sfx/A.wav");
    EXPECT_EQ(s_RandomSeed, state);
    // One source serves every instance of a sound.
    EXPECT_EQ(s_SoundSources.count, 2);
}

TEST_F(SoundStepsTest, DelayVolumeAndRateDraws) {
    // Nothing to draw here: the weight is 0, the delay bounds are equal, and a volume span of
    // 0.0005 is narrow enough to count as none, so the minimum is used.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:0:", "Sfx", 100, 100, 0.5f, 0.5005f), 1);
    EXPECT_EQ(s_RandomSeed, 1u);  // no draw at all
    EXPECT_EQ(Last()->delay, 100);
    EXPECT_FLOAT_EQ(Last()->volumeFactor, 0.5f);
    EXPECT_FLOAT_EQ(Last()->sample->left, 0.5f);
    u32 state = 1;
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:0:", "Sfx", 100, 200, 0.0f, 1.0f), 1);
    // The order matters: the delay is drawn before the volume. From seed 1 the draws are 247941
    // and 387208.
    const u32 delayDraw = Lcg(state), volumeDraw = Lcg(state);
    // The upper bound is left out: 100 to 199 can come up. Here 247941 % 100 is 41, so the delay
    // is 141.
    EXPECT_EQ(Last()->delay, s32(100 + delayDraw % 100));
    EXPECT_EQ(Last()->sample->delay, Last()->delay);
    // The low 10 bits over 1023 reach both ends of the range, 0 and 1. Here 387208 & 1023 is 136,
    // a factor of about 0.133.
    EXPECT_FLOAT_EQ(Last()->volumeFactor, f32(volumeDraw & 1023) / 1023.0f);
    EXPECT_EQ(Last()->state, SOUND_PENDING);
    // The top bit is set in a sound's id, so it cannot be mistaken for 0, which Run passes when no
    // single sound is meant.
    EXPECT_EQ(Last()->soundId >> 63, 1u);
    EXPECT_EQ(std::memcmp(Handle_Resolve(Last()->payload), "pay", 3), 0);
}

TEST_F(SoundStepsTest, SilentSoundsAndFailures) {
    // A sound the bank does not have is no failure: an instance starts, marked silent, with 8
    // bytes of sample data. An empty list also starts, but without the mark.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/Missing.wav:1:"), 1);
    EXPECT_EQ(Last()->stateFlags & SOUND_SILENT, SOUND_SILENT);
    EXPECT_EQ(Last()->sample->bytes, 8u);
    ASSERT_EQ(Start(""), 1);
    EXPECT_EQ(Last()->stateFlags & SOUND_SILENT, 0);
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Sfx", 0, 0, 1, 1, 0, "", "", "", 0), 1);  // not cached, canLoad 0
    EXPECT_EQ(Last()->stateFlags & SOUND_SILENT, SOUND_SILENT);
    const s32 before = s_SoundInstances.count;
    // The same empty list is refused once streaming is asked for.
    EXPECT_EQ(Start("", "Sfx", 0, 0, 1, 1, 1), 0);
    EXPECT_STREQ(SDR_last_error(), "Can't stream an empty sound.");
    EXPECT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Sfx", 0, 0, 1, 1, 0, "", "", "UI.SDSBNK/Sounds/Nope"), 0);
    EXPECT_STREQ(SDR_last_error(), "Event Not Found.");
    EXPECT_EQ(s_SoundInstances.count, before);
    EXPECT_EQ(s_SoundSources.count, 0);  // the failed start left no reference
    EXPECT_EQ(Start((std::string(600, 'n') + ":1:").c_str()), 0);
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Sfx", 0, 0, 1, 1, 0, "", "", "UI.SDSBNK/Sounds/Done"), 1);
    // Only 11 characters are compared, because the completion text runs on with the line end of
    // the bank's event text.
    EXPECT_EQ(std::strncmp(Last()->completionEvent, "9;3;4;done;", 11), 0);
}

// A start that fails after taking a stream, a sample or a source gives each
// back: no instance, no reference, no sample left on the driver.
TEST_F(SoundStepsTest, FailedStartsReleaseWhatTheyTook) {
    // A cached sound: its source must keep exactly its own reference.
    ASSERT_EQ(Run("9;3;5;UI.SDSBNK;Sfx/A.wav;"), 1);
    const Handle cached = s_SoundSources.Refresh()[0];
    std::vector<Handle> filler;
    // Uses up the handle heap: blocks of 4096 bytes until one is refused, then 2048, and so on
    // down to 8, so that small gaps are filled too. The list of fillers itself is in ordinary
    // memory.
    auto exhaust = [&filler] {
        for (s32 size = 4096; size >= 8; size /= 2) {
            for (Handle h; Handle_Resolve(h = Handle_Allocate(size)) != nullptr;) filler.push_back(h);
        }
    };
    struct Case {
        const char* what;
        const char* list;
        s32 stream;
        bool outOfHandles;
        const char* error;
    } cases[] = {
        {"stream cannot be opened", "UI.SDSBNK/Sfx/Junk.vorna:1:", 1, false, "Stream could not be decoded"},
        {"sample cannot be set up", "UI.SDSBNK/Sfx/Junk.wav:1:", 0, false, "Unsupported sound file format"},
        {"sound data cannot be loaded", "UI.SDSBNK/Sfx/Away.wav:1:", 0, false, "SonderEvent: Sound could not be loaded."},
        {"handle memory runs out (sample)", "UI.SDSBNK/Sfx/A.wav:1:", 0, true, "SonderEvent: Out Of Memory."},
        {"handle memory runs out (stream)", "UI.SDSBNK/Music/Song.vorna:1:", 1, true, "SonderEvent: Out Of Memory."},
    };
    for (const Case& c : cases) {
        const size_t samples = s_Driver->samples.size();
        const s32 instances = s_SoundInstances.count;
        if (c.outOfHandles) exhaust();
        // The last two cases expect the same text, so a message left from the one before would
        // hide a start that sets none.
        SDR_set_error("");
        EXPECT_EQ(Start(c.list, "Sfx", 0, 0, 1, 1, c.stream), 0) << c.what;
        EXPECT_STREQ(SDR_last_error(), c.error) << c.what;
        // Given back before the checks, so the next case starts with handle memory again.
        for (Handle h : filler) Handle_Free(h);
        filler.clear();
        EXPECT_EQ(s_SoundInstances.count, instances) << c.what;
        EXPECT_EQ(s_Driver->samples.size(), samples) << c.what;
        // Just the cached A.wav: a source left behind for Junk.wav or Away.wav would make it 2.
        ASSERT_EQ(s_SoundSources.count, 1) << c.what;
        // The case that runs out of handles with A.wav uses this very source; a reference it
        // failed to return would show as 2.
        EXPECT_EQ(Handle_Get<SoundSource>(cached)->referenceCount, 1) << c.what;
    }
}

TEST_F(SoundStepsTest, MarkersAndLoops) {
    // With no loop names in the step, the sound's own LoopStart and LoopEnd markers apply.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:"), 1);
    EXPECT_EQ(Last()->sample->loopStart, 10);
    EXPECT_EQ(Last()->sample->loopEnd, 90);
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Sfx", 0, 0, 1, 1, 0, "250", "-1"), 1);
    EXPECT_EQ(Last()->sample->loopStart, 250);
    EXPECT_EQ(Last()->sample->loopEnd, -1);
    // An unknown name falls back to the default marker, LoopStart at 10, while "hit" finds Hit at
    // 40 whatever its case.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Sfx", 0, 0, 1, 1, 0, "Nowhere", "hit"), 1);
    EXPECT_EQ(Last()->sample->loopStart, 10);
    EXPECT_EQ(Last()->sample->loopEnd, 40);
    // A.wav has no markers, which leaves 0 and -1.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:"), 1);
    EXPECT_EQ(Last()->sample->loopStart, 0);
    EXPECT_EQ(Last()->sample->loopEnd, -1);
    s32 position = 7;
    EXPECT_EQ(FindMarker(nullptr, "-12", &position), 1);
    EXPECT_EQ(position, -12);
    // "1-2" is not a whole number and there is no set to look it up in: the call gives 0 and
    // leaves the position as it was.
    EXPECT_EQ(FindMarker(nullptr, "1-2", &position), 0);
    EXPECT_EQ(position, -12);
}

TEST_F(SoundStepsTest, ControlSteps) {
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Music"), 1);
    SoundInstance* music = Last();
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Voice"), 1);
    SoundInstance* voice = Last();
    // Set by hand so that a change of status by the steps below can be seen.
    music->sample->status = voice->sample->status = 4;
    EXPECT_EQ(Run("9;3;2;;;;;;ff;0;"), 1);  // changes nothing
    EXPECT_EQ(music->sample->status, 4);
    // One step does it all for the sounds labelled Music: position from the marker Hit (40),
    // volume from the preset, 3 loops and a new status. The Voice sound stays as it is.
    EXPECT_EQ(Run("9;3;2;Music;;;Hit;UI.SDSBNK/P/Half;03;1;"), 1);
    EXPECT_EQ(music->sample->status, 8);
    EXPECT_EQ(music->sample->playPosition, 40);
    EXPECT_EQ(music->sample->loopCount, 3);
    EXPECT_FLOAT_EQ(music->sample->volume, 0.5f);
    EXPECT_EQ(voice->sample->status, 4);
    EXPECT_EQ(Run("9;3;2;Music;5;;;;ff;2;"), 1);
    EXPECT_EQ(music->sample->status, 4);
    EXPECT_EQ(music->sample->loopStart, 5);
    // With the labels empty and an id given, only that sound is completed. Its completion event is
    // cleared, and the other sound stays pending.
    EXPECT_EQ(Run("9;3;2;;;;;;ff;4;", voice->soundId), 1);
    EXPECT_EQ(voice->state, SOUND_COMPLETE);
    EXPECT_EQ(voice->completionEvent, nullptr);
    EXPECT_EQ(music->state, SOUND_PENDING);
}

TEST_F(SoundStepsTest, CacheAndPersist) {
    EXPECT_EQ(Run("9;3;5;UI.SDSBNK;Sfx/A.wav;"), 1);
    // The missing sound is passed over without failing the step, while A.wav gets a second
    // reference. The uncache step then takes one away, which leaves the single source at 1.
    EXPECT_EQ(Run("9;3;5;UI.SDSBNK;Sfx/A.wav:Sfx/Missing.wav;"), 1);
    EXPECT_EQ(Run("9;3;6;UI.SDSBNK;Sfx/A.wav;"), 1);
    ASSERT_EQ(s_SoundSources.count, 1);
    EXPECT_EQ(Handle_Get<SoundSource>(s_SoundSources.Refresh()[0])->referenceCount, 1);

    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Music"), 1);
    SoundInstance* running = Last();
    // A persisted preset applies at once to running sounds with the label, and to those started
    // later until Persist_Free takes it back.
    EXPECT_EQ(Run("9;3;8;UI.SDSBNK/P/Half;Quiet;Music;"), 1);
    EXPECT_FLOAT_EQ(running->sample->volume, 0.5f);
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Music"), 1);
    EXPECT_FLOAT_EQ(Last()->sample->volume, 0.5f);  // later sounds too
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Voice"), 1);
    EXPECT_FLOAT_EQ(Last()->sample->volume, 1.0f);
    Persist_Free("Quiet");
    EXPECT_FLOAT_EQ(running->sample->volume, 1.0f);
    EXPECT_EQ(Run("9;3;8;UI.SDSBNK/P/None;X;Music;"), 1);  // not found: nothing persisted
    // Eight slots in all, and a repeated name takes a further slot instead of replacing the first.
    // That all eight succeed also shows that the preset not found above took none and that freeing
    // Quiet gave its slot back.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Run("9;3;8;UI.SDSBNK/P/Half;Q;Music;"), 1);
    EXPECT_EQ(Run("9;3;8;UI.SDSBNK/P/Half;Q;Music;"), 0);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: No remaining persist slots were available.");
}

TEST_F(SoundStepsTest, LimitsHoldBackOrEvict) {
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 1"), 1);
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Music"), 1);
    const s32 count = s_SoundInstances.count;
    // Priority 0x80 evicts nothing of priority 0x80: the step succeeds without a sound.
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/A.wav:1:", "Music"), 1);
    EXPECT_EQ(s_SoundInstances.count, count);
    EXPECT_EQ(s_SoundCounts[0], 1);
    // Below 0x80 it is evicted (complete, marked), and the new sound starts.
    SoundInstance* first = Last();
    // Lowered by hand, since Start gives its sounds priority 0x80 and equals do not evict each
    // other.
    first->priority = 0x10;
    ASSERT_EQ(Start("UI.SDSBNK/Sfx/B.wav:1:", "Music"), 1);
    // The evicted instance stays in the list, complete, so the list grows by one while the count
    // held against the limit remains 1.
    ASSERT_EQ(s_SoundInstances.count, count + 1);
    first = Handle_Get<SoundInstance>(s_SoundInstances.Refresh()[count - 1]);
    EXPECT_EQ(first->state, SOUND_COMPLETE);
    EXPECT_EQ(first->stateFlags & SOUND_EVICTED, SOUND_EVICTED);
    EXPECT_EQ(Last()->state, SOUND_PENDING);
    EXPECT_STREQ(Handle_Get<char>(Last()->name), "UI.SDSBNK/Sfx/B.wav");
    EXPECT_EQ(s_SoundCounts[0], 1);
}

TEST_F(SoundStepsTest, StreamsOpenThroughTheProvider) {
    ASSERT_EQ(Start("UI.SDSBNK/Music/Song.vorna:1:", "Music", 0, 0, 1, 1, 1), 1) << SDR_last_error();
    ASSERT_NE(Last()->stream, nullptr);
    EXPECT_EQ(Last()->sample, SDR_stream_sample_handle(Last()->stream));
    // A stream reads for itself and holds no shared source, unlike a sound loaded whole.
    EXPECT_EQ(s_SoundSources.count, 0);
}

}  // namespace
