// The event queue: ids, the ring, failures, completion events and the report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderWav.h"
#include "sound/events/EventQueueFixture.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/SoundInstances.h"
#include "sound/events/SoundSteps.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

class EventQueueTest : public soundtest::EventQueueFixture {
protected:
    std::vector<SOUND_INSTANCE_INFO> Instances(s32 mask = 0, const char* query = nullptr) {
        std::vector<SOUND_INSTANCE_INFO> all;
        s32 it = -1;
        SOUND_INSTANCE_INFO info{};
        while (SonderEnumerateSoundInstancesInternal(&it, mask, query, 0, &info)) all.push_back(info);
        return all;
    }
};

TEST_F(EventQueueTest, IdsCountUpAndTheEmptyReport) {
    const u64 before = s_NextEventId.load();
    const u64 a = SonderEnqueueEventInternal("9;3;4;a;", nullptr, 0, 0, 0);
    const u64 b = SonderEnqueueEventInternal("9;3;4;b;", nullptr, 0, 0, 0);
    EXPECT_EQ(a, before + 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_EQ(SonderCompleteEventQueueProcessingInternal(), 1);
    char* report = SonderTextDumpEventSystemInternal();
    EXPECT_STREQ(report,
                 "Base Directory: \nLoaded Bank Count: 1\nSound Source Count: 0\nSound Instance Count: 0\n"
                 "Persistent Preset Count: 0\nBank Dump:\n\tUI.SDSBNK\nSource Dump:\nCurrent Instances:\n"
                 "Current Persists:\n");
    SDR_mem_free_lock(report);
    EXPECT_EQ(SonderEnqueueEventInternal(nullptr, nullptr, 0, 0, 0), 0u);
}

// The size is only read when there are bytes to copy: without a payload, or with a pointer
// stored as the payload, a negative size queues; with bytes to copy it is malformed.
TEST_F(EventQueueTest, ANegativePayloadSizeMattersOnlyWithBytesToCopy) {
    EXPECT_NE(SonderEnqueueEventInternal("9;3;4;a;", nullptr, -1, 0, 0), 0u);
    int value = 7;
    EXPECT_NE(SonderEnqueueEventInternal("9;3;4;b;", &value, -1, 1, 0), 0u);
    EXPECT_EQ(SonderEnqueueEventInternal("9;3;4;c;", &value, -1, 0, 0), 0u);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: Input to the function was malformed.");
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
}

TEST_F(EventQueueTest, FullBufferFailsUntilTheNextFrame) {
    u64 id = 1;
    int queued = 0;
    while ((id = SonderEnqueueEventInternal("9;3;4;x;", nullptr, 0, 0, 0)) != 0) ++queued;
    EXPECT_EQ(queued, (5120 - 1) / 48);  // used must stay below the size
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: The command buffer was full.");
    // An owned text that cannot be queued is freed (ASan would report a leak).
    char* owned = static_cast<char*>(SDR_mem_alloc_lock(16));
    std::strcpy(owned, "9;3;4;x;");
    EXPECT_EQ(SonderEnqueueEventInternal(owned, nullptr, 0, EVENT_FLAG_FREE_TEXT, 0), 0u);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_NE(SonderEnqueueEventInternal("9;3;4;x;", nullptr, 0, 0, 0), 0u);
}

TEST_F(EventQueueTest, AnEntryEndingAtTheEndGoesToOffsetZeroBehindAFiller) {
    std::vector<u8> payload(464, 7);  // 48 + 464 = 512 bytes an entry
    for (int i = 0; i < 9; ++i) ASSERT_NE(SonderEnqueueEventInternal("9;3;4;x;", payload.data(), 464, 0, 0), 0u);
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_EQ(s_CommandBufferControls.load() >> 32, 4608u);
    ASSERT_NE(SonderEnqueueEventInternal("9;3;4;x;", payload.data(), 464, 0, 0), 0u);
    EXPECT_EQ(s_CommandBufferControls.load() & 0x7FFFFFFF, 1024u);  // filler and entry
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_EQ(s_CommandBufferControls.load(), u64(512) << 32);
}

TEST_F(EventQueueTest, AFailedEventIsDroppedAndTheRestWait) {
    const u64 bad = SonderEnqueueEventInternal("9;3;", nullptr, 0, 0, 0);
    const u64 good = SonderEnqueueEventInternal("9;3;1;;;;;;second;0;1;0000;0000;80;01;;1.0;1.0;1.0;1.0;0;", nullptr,
                                                0, 0, 0);
    ASSERT_NE(bad, 0u);
    ASSERT_NE(good, 0u);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 0);
    EXPECT_TRUE(Instances().empty());
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    ASSERT_EQ(Instances().size(), 1u);
    EXPECT_EQ(Instances()[0].eventId, good);
    SonderEnqueueEventInternal("9;4;4;x;", nullptr, 0, 0, 0);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 0);
}

TEST_F(EventQueueTest, SilentSoundsRaiseTheirCompletionStoppedOnesNever) {
    const char* click = SonderFindEventInternal(Bank, "UI/Click");
    ASSERT_NE(click, nullptr);
    const u64 id = SonderEnqueueEventInternal(click, nullptr, 0, 0, 0);
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    ASSERT_EQ(Instances(SOUND_PENDING).size(), 1u);
    EXPECT_EQ(Instances()[0].stateFlags & SOUND_SILENT, SOUND_SILENT);
    SonderCompleteEventQueueProcessingInternal();
    ASSERT_EQ(Instances(SOUND_PLAYING).size(), 1u);
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);  // completes, raises "Done"
    ASSERT_EQ(Instances(SOUND_COMPLETE).size(), 1u);
    SonderCompleteEventQueueProcessingInternal();
    EXPECT_TRUE(Instances().empty());
    // The raised event's parent is the click: a start step in it would carry it.
    const u64 next = s_NextEventId.load();
    EXPECT_EQ(next, id + 1);

    // A stopped sound never raises its completion event.
    SonderEnqueueEventInternal(click, nullptr, 0, 0, 0);
    SonderBeginEventQueueProcessingInternal();
    SonderCompleteEventQueueProcessingInternal();
    const u64 stop = SonderStopSoundInstances(nullptr, 0);
    ASSERT_NE(stop, 0u);
    const u64 afterStop = s_NextEventId.load();
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_EQ(Instances(SOUND_COMPLETE).size(), 1u);
    EXPECT_EQ(s_NextEventId.load(), afterStop);  // nothing was raised
}

// A finished sound whose completion event cannot be queued (its payload
// alone is more than the ring holds): the event is lost, the buffer is
// reported full, and the sound still completes.
TEST_F(EventQueueTest, ACompletionEventThatCannotBeQueuedIsLost) {
    const char* click = SonderFindEventInternal(Bank, "UI/Click");
    ASSERT_NE(click, nullptr);
    alignas(8) char buffer[4096];
    EVENT_STEP_INFO* step = nullptr;
    SDR_next_event_step(click, &step, buffer, sizeof buffer);
    ASSERT_NE(step, nullptr);
    std::vector<u8> payload(6000, 7);
    ASSERT_EQ(ExecuteStartSound(step, payload.data(), s32(payload.size()), 0, 5, 5), 1);
    SonderCompleteEventQueueProcessingInternal();
    ASSERT_EQ(Instances(SOUND_PLAYING).size(), 1u);
    SDR_set_error("");
    const u64 next = s_NextEventId.load();
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: The command buffer was full.");
    EXPECT_EQ(s_NextEventId.load(), next);
    EXPECT_EQ(Instances(SOUND_COMPLETE).size(), 1u);
    SonderCompleteEventQueueProcessingInternal();
    EXPECT_TRUE(Instances().empty());
}

TEST_F(EventQueueTest, GeneratedStartsAndPayloads) {
    struct call {
        int value;
        int done;
    } payload{42, 0};
    const u64 id = SonderStartSoundInstance(Bank, "#", 0, 0, "#", &payload, sizeof payload, 0);
    ASSERT_NE(id, 0u);
    call* pointer = &payload;
    SonderEnqueueEventInternal("9;3;1;;;;;;#;0;1;0000;0000;80;00;;1.0;1.0;1.0;1.0;0;", pointer, 0, 1, 0);
    ASSERT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    const auto pending = Instances(SOUND_PENDING, "#");
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].eventId, id);
    EXPECT_EQ(static_cast<call*>(pending[0].payload)->value, 42);
    EXPECT_NE(pending[0].payload, static_cast<void*>(&payload));  // a copy
    EXPECT_STREQ(pending[0].name, "");  // "#" is not in the bank: silent
    EXPECT_EQ(pending[1].payload, static_cast<void*>(&payload));  // flags 1: the pointer itself
    SonderCompleteEventQueueProcessingInternal();
    SonderBeginEventQueueProcessingInternal();
    SonderCompleteEventQueueProcessingInternal();
    // The "#" the bank lacks completes at once; the empty list's 8 silent bytes
    // finish only when the mixer plays them.
    const auto left = Instances();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].payload, static_cast<void*>(&payload));
}

// The environment, cache, uncache and persist steps as the begin step runs
// them, one event a frame: the frame's result is the step's.
TEST_F(EventQueueTest, EnvironmentCacheAndPersistStepsRunThroughTheBeginStep) {
    soundbuild::BankWriter w;
    auto add = [&w](const char* name, const std::vector<u8>& data) {
        soundbuild::bank_entry e;
        e.Name = e.FileName = name;
        e.Data = data;
        e.AssetLength = data.size();
        w.Add(e);
    };
    auto text = [](const char* t) { return std::vector<u8>(t, t + std::strlen(t)); };
    add("Rooms.env", text("Hall=0x0\nRoom type=4\n=\n\n"));
    add("P.pst", text("Half=0x1000\nVolume=0.5\n=\n\n"));
    std::vector<u8> wav(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(wav.data(), 32028, 2, 16);
    wav.resize(wav.size() + 64, 1);
    add("Sfx/A.wav", wav);
    Write("EXTRA.SDSBNK", w.Write());
    ASSERT_NE(SonderAddSoundBankInternal("EXTRA.SDSBNK"), nullptr);
    auto frame = [](const char* event) {
        EXPECT_NE(SonderEnqueueEventInternal(event, nullptr, 0, 0, 0), 0u) << event;
        const s32 result = SonderBeginEventQueueProcessingInternal();
        SonderCompleteEventQueueProcessingInternal();
        return result;
    };
    auto references = [] {
        const Handle* list = s_SoundSources.Refresh();
        return list && s_SoundSources.count ? Handle_Get<SoundSource>(list[0])->referenceCount : 0;
    };
    auto slotsInUse = [] {
        int n = 0;
        for (const PersistedPreset& p : s_PersistedPresets) n += p.preset != nullptr;
        return n;
    };

    // An empty name, or one no loaded bank holds, fails the step.
    for (const char* bad : {"9;3;3;;", "9;3;3;EXTRA.SDSBNK/Rooms/Nowhere;", "9;3;3;OTHER.SDSBNK/Rooms/Hall;"}) {
        EXPECT_EQ(frame(bad), 0) << bad;
        EXPECT_EQ(Driver->roomType, 0) << bad;
    }
    EXPECT_EQ(frame("9;3;3;EXTRA.SDSBNK/Rooms/Hall;"), 1);
    EXPECT_EQ(Driver->roomType, 4);

    EXPECT_EQ(frame("9;3;5;EXTRA.SDSBNK;Sfx/A.wav;"), 1);
    ASSERT_EQ(s_SoundSources.count, 1);
    EXPECT_EQ(frame("9;3;5;EXTRA.SDSBNK;Sfx/A.wav;"), 1);
    EXPECT_EQ(references(), 2);
    EXPECT_EQ(frame("9;3;6;EXTRA.SDSBNK;Sfx/A.wav;"), 1);
    EXPECT_EQ(references(), 1);
    EXPECT_EQ(frame("9;3;6;EXTRA.SDSBNK;Sfx/A.wav;"), 1);
    EXPECT_EQ(s_SoundSources.count, 0);

    EXPECT_EQ(frame("9;3;8;EXTRA.SDSBNK/P/Half;Quiet;Music;"), 1);
    EXPECT_EQ(slotsInUse(), 1);
    EXPECT_EQ(frame("9;3;8;EXTRA.SDSBNK/P/Half;;Music;"), 1);  // no persist name: nothing
    EXPECT_EQ(slotsInUse(), 1);
    EXPECT_EQ(frame("9;3;8;;Quiet;;"), 1);  // no preset: releases the name
    EXPECT_EQ(slotsInUse(), 0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(frame("9;3;8;EXTRA.SDSBNK/P/Half;Q;Music;"), 1);
    EXPECT_EQ(frame("9;3;8;EXTRA.SDSBNK/P/Half;Q;Music;"), 0);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: No remaining persist slots were available.");
}

// An entry larger than the ring can never be queued: the buffer is full for
// it, whatever the queue holds.
TEST_F(EventQueueTest, AnEntryThatCannotFitTheRingIsAFullBuffer) {
    struct Case {
        s32 payloadSize;
        const char* what;
    };
    const Case cases[] = {
        {5120, "a payload the size of the ring"},
        {5120 - 48 + 1, "header and payload one past the ring"},
        {0x7FFFFFFE, "a payload rounded past the largest entry"},
    };
    u8 payload[8] = {};
    for (const Case& c : cases) {
        SDR_set_error("");
        EXPECT_EQ(SonderEnqueueEventInternal("9;3;4;x;", payload, c.payloadSize, 0, 0), 0u) << c.what;
        EXPECT_STREQ(SDR_last_error(), "SonderEvent: The command buffer was full.") << c.what;
    }
    EXPECT_EQ(s_CommandBufferControls.load(), 0u);  // nothing claimed
}

namespace {
char* OwnedText() {
    char* text = static_cast<char*>(SDR_mem_alloc_lock(16));
    std::strcpy(text, "9;3;4;x;");
    return text;
}
}  // namespace

TEST(EventQueueStates, NotStartedRefusesEverythingAndFreesAnOwnedText) {
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    auto memory = std::make_unique<soundtest::RuntimeBlockCount>();
    SDR_set_error("");
    EXPECT_EQ(SonderEnqueueEventInternal("9;3;", nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(SonderEnqueueEventInternal(OwnedText(), nullptr, 0, EVENT_FLAG_FREE_TEXT, 0), 0u);
    EXPECT_EQ(memory->Blocks(), 0);
    EXPECT_STREQ(SDR_last_error(), "");  // not started is no full buffer
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 0);
    EXPECT_EQ(SonderCompleteEventQueueProcessingInternal(), 1);
    EXPECT_EQ(SonderStartupEventSystemInternal(nullptr, 0, nullptr, 0), 0);

    // After a shut-down the same.
    ASSERT_EQ(SonderStartupEventSystemInternal(driver, 0, nullptr, 0), 1);
    SonderShutdownEventSystemInternal();
    EXPECT_EQ(SonderEnqueueEventInternal(OwnedText(), nullptr, 0, EVENT_FLAG_FREE_TEXT, 0), 0u);
    EXPECT_EQ(memory->Blocks(), 0);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 0);
    memory.reset();
    SDR_close_digital_driver(driver);
}

// A start-up whose memory holds no command buffer keeps its driver: every
// enqueue then fails as with a full buffer, and a frame has nothing to do.
// A shut-down returns to not started; a new start-up works.
TEST(EventQueueStates, AfterAFailedStartUpEveryEnqueueFindsTheBufferFull) {
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    auto memory = std::make_unique<soundtest::RuntimeBlockCount>();
    alignas(16) static u8 tiny[64];
    ASSERT_EQ(SonderStartupEventSystemInternal(driver, 0, tiny, sizeof tiny), 0);
    SDR_set_error("");
    EXPECT_EQ(SonderEnqueueEventInternal("9;3;4;x;", nullptr, 0, 0, 0), 0u);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: The command buffer was full.");
    SDR_set_error("");
    EXPECT_EQ(SonderEnqueueEventInternal(OwnedText(), nullptr, 0, EVENT_FLAG_FREE_TEXT, 0), 0u);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: The command buffer was full.");
    EXPECT_EQ(memory->Blocks(), 0);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    EXPECT_EQ(SonderCompleteEventQueueProcessingInternal(), 1);

    SonderShutdownEventSystemInternal();
    SDR_set_error("");
    EXPECT_EQ(SonderEnqueueEventInternal("9;3;4;x;", nullptr, 0, 0, 0), 0u);
    EXPECT_STREQ(SDR_last_error(), "");
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 0);

    ASSERT_EQ(SonderStartupEventSystemInternal(driver, 0, nullptr, 0), 1);
    EXPECT_NE(SonderEnqueueEventInternal("9;3;4;x;", nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(SonderBeginEventQueueProcessingInternal(), 1);
    SonderShutdownEventSystemInternal();
    EXPECT_EQ(memory->Blocks(), 0);
    memory.reset();
    SDR_close_digital_driver(driver);
}

}  // namespace
