// The entry points' trace bracket.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderTrace.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/SonderEvents.h"

namespace {

// Checks what the event entry points write to the trace. Collect appends every traced line to
// s_Log, and the tests compare that text after each call. Since s_Log outlives a single test, it
// is cleared in set-up and again wherever a check should see one call alone.
std::string s_Log;
void Collect(char* line, s32) { s_Log += line; }

class SonderEventsTest : public testing::Test {
protected:
    void SetUp() override {
        s_Log.clear();
        SDR_register_trace_callback(Collect, 0);
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
    }
    // Tracing goes off first so that the shutdown calls add nothing. The event system stops before
    // its driver closes, and the callback is removed last.
    void TearDown() override {
        SDR_set_debug(0, 0);
        SonderShutdownEventSystem();
        SDR_close_digital_driver(Driver);
        SDR_register_trace_callback(nullptr, 0);
    }
    HDIGDRIVER Driver = nullptr;
};

TEST_F(SonderEventsTest, TraceOffWritesNothingAndResultsPassThrough) {
    EXPECT_EQ(SonderStartupEventSystem(Driver, 0, nullptr, 0), 1);
    EXPECT_EQ(SonderSetSoundLabelLimits("Music 1"), 1);
    EXPECT_EQ(SonderSetSoundLabelLimits("Music"), 0);
    EXPECT_EQ(SonderFindEvent(nullptr, "x"), nullptr);
    EXPECT_EQ(SonderBeginEventQueueProcessing(), 1);
    EXPECT_EQ(s_Log, "");
    EXPECT_EQ(SDR_indent(0), 0);
}

TEST_F(SonderEventsTest, OutermostCallsAreTracedNestedOnesOnlyWhenAsked) {
    SDR_set_debug(1, 0);
    EXPECT_EQ(SonderStartupEventSystem(Driver, 0, nullptr, 0), 1);
    s_Log.clear();
    EXPECT_EQ(SonderSetSoundLabelLimits(nullptr), 1);
    EXPECT_EQ(s_Log, "SDR_set_sound_label_limits((null))\n!Result = 1\n");
    s_Log.clear();
    // The id has 64 bits but the trace shows its low 32, hence the cast in the expected text.
    const u64 id = SonderEnqueueEvent("9;3;7;Voice 2;", nullptr, 0, 0, 0);
    EXPECT_EQ(s_Log, "SDR_enqueue_event(9;3;7;Voice 2;,0x0,0,0,0)\n!Result = " + std::to_string(u32(id)) + "\n");
    s_Log.clear();
    EXPECT_EQ(SonderBeginEventQueueProcessing(), 1);  // runs the limits step: nested, not traced
    EXPECT_EQ(s_Log, "SDR_begin_event_queue_processing()\n!Result = 1\n");
    EXPECT_EQ(s_SoundLimitCount, 1);
    // The second argument turns on tracing of nested calls.
    SDR_set_debug(1, 1);
    SonderEnqueueEvent("9;3;7;Music 2;", nullptr, 0, 0, 0);
    s_Log.clear();
    SonderBeginEventQueueProcessing();
    // A search, because the outer call writes its own lines around the nested ones.
    EXPECT_NE(s_Log.find("SDR_set_sound_label_limits(Music 2)\n!Result = 1\n"), std::string::npos) << s_Log;
    // Never from the mixing thread.
    s_Log.clear();
    std::thread mixer([] {
        SDR_set_API_background(1);
        SonderCompleteEventQueueProcessing();
    });
    // Joining before s_Log is read keeps the two threads from touching it at once.
    mixer.join();
    EXPECT_EQ(s_Log, "");
    char* report = SonderTextDumpEventSystem();
    // The caller owns the report and frees it; the free leaves no line in the trace.
    SDR_mem_free_lock(report);
    EXPECT_EQ(s_Log, "SDR_text_dump_event_system()\n");
}

}  // namespace
