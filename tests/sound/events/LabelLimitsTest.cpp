// Label limits: parsing, checking by prefix, counting by query, eviction modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "sound/events/EventQueue.h"
#include "sound/events/HandleMemory.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/SoundInstances.h"

namespace {

// Drives label limits through their whole cycle against a real handle block and an open driver.
// The fixture starts without limits, with zeroed counts and the clock held at 1000 ms. A test then
// sets limits from text, adds running sounds through Start, and asks IsLabelLimited and EvictSound
// about them. Limits, counts and the instance list are globals shared with the code under test, so
// set-up and tear-down both clear the limits. Limits are normally set before Start, which adds
// each new sound to the counts of the limits then in force.
class LabelLimitsTest : public testing::Test {
protected:
    void SetUp() override {
        Handle_Init(Block.data(), s32(Block.size()));
        s_Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        SonderSetSoundLabelLimitsInternal(nullptr);
        for (s32& c : s_SoundCounts) c = 0;
        SDR_set_ms_count(1000);
    }
    // Samples go back before their driver closes, and the instance list is freed while the handle
    // block still exists. The host clock is restored so that the fixed 1000 ms does not reach
    // later tests.
    void TearDown() override {
        for (HSAMPLE s : Samples) SDR_release_sample_handle(s);
        s_SoundInstances.Free();
        SonderSetSoundLabelLimitsInternal(nullptr);
        SDR_close_digital_driver(s_Driver);
        s_Driver = nullptr;
        SDR_ms_count_use_host();
        Handle_Shutdown();
    }
    // A running instance as a start step leaves it, counted toward the limits.
    SoundInstance* Start(const char* labels, u8 priority, u32 startTime = 0) {
        const Handle h = Handle_Allocate(sizeof(SoundInstance));
        SoundInstance s{};
        s.state = SOUND_PLAYING;
        s.priority = priority;
        s.startTime = startTime;
        // Eviction is expected to null this pointer, so it must start out non-null for that check
        // to mean anything.
        s.completionEvent = "9;3;";
        s.sample = SDR_allocate_sample_handle(s_Driver);
        s.sample->status = 4;
        Samples.push_back(s.sample);
        s.labels = Handle_Allocate(s32(std::strlen(labels) + 1));
        // The copy takes the terminator too, matching the strlen + 1 bytes allocated for it.
        std::memcpy(Handle_Resolve(s.labels), labels, std::strlen(labels) + 1);
        *Handle_Get<SoundInstance>(h) = s;
        s_SoundInstances.Append(h);
        LabelLimits_Count(labels, 1);
        return Handle_Get<SoundInstance>(h);
    }
    static _SDSSTRINGC Labels(const char* text) { return _SDSSTRINGC{text, s32(std::strlen(text))}; }
    std::vector<u8> Block = std::vector<u8>(65536);
    std::vector<HSAMPLE> Samples;
};

// Rows share the global limit list and run in order. The first malformed row follows one that left
// two limits, so its expected count of 0 also shows that a failed parse drops the earlier limits.
TEST_F(LabelLimitsTest, ParsingTable) {
    struct {
        std::string text;
        s32 result, count;
        const char* error;
    } cases[] = {
        {"Music 1,Voice 2", 1, 2, nullptr},
        {"Music 1 Voice 2", 1, 2, nullptr},
        {"Music", 0, 0, "SonderEvent: Input to the function was malformed."},
        {"Music x", 0, 0, "SonderEvent: Input to the function was malformed."},
        {"Music ", 0, 0, "SonderEvent: Input to the function was malformed."},
        {"", 1, 0, nullptr},
        {std::string(600, 'a'), 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Clearing the error first lets a row with a null error prove that no message was set. The
        // 600-character text fails in just that way: result 0, no message.
        SDR_set_error("");
        EXPECT_EQ(SonderSetSoundLabelLimitsInternal(c.text.c_str()), c.result) << c.text;
        EXPECT_EQ(s_SoundLimitCount, c.count) << c.text;
        EXPECT_STREQ(SDR_last_error(), c.error ? c.error : "") << c.text;
    }
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 1,Voice 2"), 1);
    EXPECT_STREQ(s_SoundLimitLabels[1], "Voice");
    EXPECT_EQ(s_SoundLimits[1], 2);
    std::string many;
    // The text ends in a comma after the 32nd entry, which still parses. Adding "X 1" makes a
    // 33rd, and that failure empties the list instead of keeping the first 32.
    for (int i = 0; i < 32; ++i) many += "L" + std::to_string(i) + " 1,";
    EXPECT_EQ(SonderSetSoundLabelLimitsInternal(many.c_str()), 1);
    EXPECT_EQ(s_SoundLimitCount, 32);
    many += "X 1";
    EXPECT_EQ(SonderSetSoundLabelLimitsInternal(many.c_str()), 0);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: No remaining sound limit slots were available.");
    EXPECT_EQ(s_SoundLimitCount, 0);
}

TEST_F(LabelLimitsTest, ModeZeroEvictsTheFirstLowerPriority) {
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 2"), 1);
    SoundInstance* a = Start("Music", 0x90);
    SoundInstance* b = Start("Music", 0x20);
    EXPECT_EQ(s_SoundCounts[0], 2);
    EXPECT_EQ(IsLabelLimited(Labels("Music")), 1);
    // The last argument counts limits from 1, while s_SoundCounts is indexed from 0, so limit 1 is
    // slot 0. Of the priorities 0x90 and 0x20, just 0x20 lies below the given 0x80.
    ASSERT_EQ(EvictSound(0, 0x80, 1), 1);
    EXPECT_EQ(b->state, SOUND_COMPLETE);
    EXPECT_EQ(b->completionEvent, nullptr);
    EXPECT_EQ(b->stateFlags & SOUND_EVICTED, SOUND_EVICTED);
    EXPECT_EQ(b->sample->status, 2);
    EXPECT_EQ(a->state, SOUND_PLAYING);
    EXPECT_EQ(s_SoundCounts[0], 1);
    EXPECT_EQ(IsLabelLimited(Labels("Music")), 0);
    // A priority equal to the one passed in shows that the comparison is strict: 0x90 and 0x80
    // both survive a call with 0x80.
    Start("Music", 0x80);
    EXPECT_EQ(EvictSound(0, 0x80, 1), 0);  // nothing below 0x80 is left
}

TEST_F(LabelLimitsTest, CheckingByPrefixCountingByQuery) {
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 1,*Music 1"), 1);
    Start("Music", 0x80);
    EXPECT_EQ(IsLabelLimited(Labels("Mus")), 1);      // a prefix of the limit's text
    // One matching label in the list is enough, and case is ignored.
    EXPECT_EQ(IsLabelLimited(Labels("Voice,mus")), 1);
    EXPECT_EQ(IsLabelLimited(Labels("Voice")), 0);
    Start("WorkoutMusic", 0x80);
    EXPECT_EQ(s_SoundCounts[1], 2);                   // counted through the wild card
    EXPECT_EQ(IsLabelLimited(Labels("WorkoutMusic")), 0);  // but never held back by it
    // The running sounds are still there, but a limit of 0 is reached whatever the count.
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 0"), 1);
    EXPECT_EQ(IsLabelLimited(Labels("Music")), 1);
}

TEST_F(LabelLimitsTest, NewLimitsRecountTheRunningSounds) {
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Music 2"), 1);
    Start("Music", 1);
    Start("Music", 1);
    EXPECT_EQ(s_SoundCounts[0], 2);
    // Voice counts none of the running Music sounds, so its slot starts at 0.
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Voice 2"), 1);
    EXPECT_EQ(s_SoundCounts[0], 0);
    EXPECT_EQ(IsLabelLimited(Labels("Voice")), 0);
    // Music now sits in slot 1 instead of slot 0, and its two running sounds are counted there
    // anew.
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Voice 1,Music 2"), 1);
    EXPECT_EQ(s_SoundCounts[1], 2);
}

TEST_F(LabelLimitsTest, FarthestQuietestOldest) {
    ASSERT_EQ(SonderSetSoundLabelLimitsInternal("Sfx 1"), 1);
    SoundInstance* near = Start("Sfx", 1, 990);
    SoundInstance* far = Start("Sfx", 1, 995);
    SoundInstance* now = Start("Sfx", 1, 1000);
    SDR_set_sample_3D_position(near->sample, 1, 0, 0);
    SDR_set_sample_3D_position(far->sample, 0, 5, 0);
    SDR_set_sample_3D_position(now->sample, 0, 0, 2);
    SDR_set_listener_3D_position(s_Driver, 0, 1, 0);
    // Measured from the listener at (0, 1, 0), the squared distances are 2 for near, 16 for far
    // and 5 for now, so far goes. The priority of 0 does not protect sounds of priority 1 in this
    // mode.
    ASSERT_EQ(EvictSound(1, 0, 1), 1);
    EXPECT_EQ(far->state, SOUND_COMPLETE);
    ASSERT_EQ(EvictSound(3, 0, 1), 1);  // oldest: 990
    EXPECT_EQ(near->state, SOUND_COMPLETE);
    EXPECT_EQ(EvictSound(3, 0, 1), 0);  // started in the call's millisecond
    EXPECT_EQ(EvictSound(7, 0, 1), 0);
    EXPECT_EQ(EvictSound(0, 255, 2), 0);  // no such limit

    SoundInstance* a = Start("Sfx", 5);
    SoundInstance* b = Start("Sfx", 3);
    // Marking the last older sound complete leaves a and b as the candidates.
    now->state = SOUND_COMPLETE;
    // a is quieter by 0.005, so a plain comparison of levels would evict a. The gap is under 0.01,
    // so priority decides and b goes, 3 being below 5.
    a->sample->outputLevel = 0.300f;
    b->sample->outputLevel = 0.305f;
    ASSERT_EQ(EvictSound(2, 0, 1), 1);
    EXPECT_EQ(b->state, SOUND_COMPLETE);  // within 0.01, lower priority
    EXPECT_EQ(a->state, SOUND_PLAYING);
}

}  // namespace
