/*
 * Polls the remote library the way a game does and checks what comes back for timelines written as
 * text: probe results, device types, buttons held, pressed and released, pointer, stick and
 * acceleration. A test loads its timeline with Load, then calls Poll once for each frame and
 * compares the reading with the lines in force at that frame. Frames count up with the polls of
 * channel 0, so the number and order of polls matter, unless a test installs a clock as the frame
 * source. The timeline, frame count, connections and recorded motor and pointer settings belong to
 * the library, not to the fixture, which therefore resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPADHost.h"

#include "tests/support/TestFolder.h"

namespace {

class WPADTest : public ::testing::Test {
protected:
    // KPADInit has to run for each test: one of them shuts the library down, and reads then return
    // KPAD_READ_ERR_INIT.
    void SetUp() override {
        WPADHostReset();
        KPADInit();
    }
    void TearDown() override { WPADHostReset(); }

    // The ASSERT leaves only this helper. After a rejected text the test itself runs on, without
    // the timeline it wanted.
    void Load(const char* text) {
        std::string error;
        ASSERT_TRUE(WPADHostLoadScriptText(text, &error)) << error;
    }

    // One frame as the game polls it: probe, then read, per channel.
    struct Frame {
        s32 probe[4];
        u32 type[4];
        s32 count[4];
        KPADStatus sample[4];
    };
    // Channel 0 goes first: its probe and read together make one new frame, and channels 1 to 3
    // are then taken at that same frame. The frame starts zeroed, so a channel that gives no
    // reading leaves an all-zero sample.
    Frame Poll() {
        Frame f{};
        for (s32 ch = 0; ch < 4; ++ch) {
            f.probe[ch] = WPADProbe(ch, &f.type[ch]);
            f.count[ch] = KPADRead(ch, &f.sample[ch], 1);
        }
        return f;
    }
};

TEST_F(WPADTest, WithoutTimelineRemoteZeroIsIdleAndOthersEmpty) {
    Frame f = Poll();
    EXPECT_EQ(WPAD_ERR_NONE, f.probe[0]);
    EXPECT_EQ(WPAD_DEV_CORE, f.type[0]);
    EXPECT_EQ(1, f.count[0]);
    EXPECT_EQ(0u, f.sample[0].hold);
    for (int ch = 1; ch < 4; ++ch) {
        EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, f.probe[ch]);
        EXPECT_EQ(WPAD_DEV_NOT_FOUND, f.type[ch]);
        // No reading may be 0 or a negative error code; both pass.
        EXPECT_LE(f.count[ch], 0);
    }
}

TEST_F(WPADTest, TimelineAdvancesOncePerPollCycle) {
    Load("0 0 none 0 0\n"
         "1 0 a 0.5 -0.25\n"
         "2 0 a+b\n"
         "3 0 none\n");
    Frame f0 = Poll();
    // The first poll lands on frame 0 and does not skip past it, so poll n shows the lines of
    // frame n - 1.
    EXPECT_EQ(0, WPADHostGetFrame());
    EXPECT_EQ(0u, f0.sample[0].hold);
    Frame f1 = Poll();
    EXPECT_EQ(1, WPADHostGetFrame());
    EXPECT_EQ(KPAD_BUTTON_A, f1.sample[0].hold);
    EXPECT_EQ(KPAD_BUTTON_A, f1.sample[0].trig);
    EXPECT_EQ(0u, f1.sample[0].release);
    EXPECT_FLOAT_EQ(0.5f, f1.sample[0].pos.x);
    EXPECT_FLOAT_EQ(-0.25f, f1.sample[0].pos.y);
    EXPECT_EQ(1, f1.sample[0].dpd_valid_fg);
    Frame f2 = Poll();
    EXPECT_EQ(KPAD_BUTTON_A | KPAD_BUTTON_B, f2.sample[0].hold);
    // A was down at frame 1 already, so of A and B at frame 2 only B counts as newly pressed.
    EXPECT_EQ(KPAD_BUTTON_B, f2.sample[0].trig);
    EXPECT_FLOAT_EQ(0.5f, f2.sample[0].pos.x) << "omitted pointer keeps its value";
    Frame f3 = Poll();
    EXPECT_EQ(0u, f3.sample[0].hold);
    // Everything held at the last reading and no longer held is released: A and B, though they
    // went down at different frames.
    EXPECT_EQ(KPAD_BUTTON_A | KPAD_BUTTON_B, f3.sample[0].release);

    // A reader of channel 0 alone (the fail-safe reader) also makes one frame per read.
    KPADStatus s{};
    KPADRead(0, &s, 1);
    KPADRead(0, &s, 1);
    // Four polls ended at frame 3; two bare reads add one each, giving 5.
    EXPECT_EQ(5, WPADHostGetFrame());
    // Probing another channel between frames does not advance.
    u32 type = 0;
    WPADProbe(3, &type);
    WPADProbe(3, &type);
    EXPECT_EQ(5, WPADHostGetFrame());
}

TEST_F(WPADTest, ChannelsDevicesAndProbeErrorsFromTimeline) {
    // A line is frame, channel, buttons, an optional pointer pair, then key=value settings. The
    // second line shows that settings may follow the buttons with no pointer between.
    Load("0 1 b 0 0 dev=1 stick=0.25,-1 acc=0,1,0\n"
         "0 3 none dev=3\n"
         "1 1 b probe=-2\n"
         "2 1 none\n");
    Frame f0 = Poll();
    EXPECT_EQ(WPAD_DEV_FREESTYLE, f0.type[1]);
    EXPECT_EQ(WPAD_FMT_FREESTYLE_ACC_DPD, f0.sample[1].data_format);
    EXPECT_FLOAT_EQ(0.25f, f0.sample[1].ex_status.fs.stick.x);
    EXPECT_FLOAT_EQ(-1.0f, f0.sample[1].ex_status.fs.stick.y);
    EXPECT_FLOAT_EQ(1.0f, f0.sample[1].acc.y);
    EXPECT_EQ(WPAD_DEV_BALANCE_CHECKER, f0.type[3]);
    EXPECT_EQ(WPAD_ERR_NONE, f0.probe[3]);
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, f0.probe[2]);

    Frame f1 = Poll();
    // The number after probe= is handed out as the probe's result; -2 is WPAD_ERR_BUSY.
    EXPECT_EQ(WPAD_ERR_BUSY, f1.probe[1]);
    EXPECT_LE(f1.count[1], 0) << "no reading while the probe reports an error";
    Frame f2 = Poll();
    EXPECT_EQ(WPAD_ERR_NONE, f2.probe[1]) << "probe= lasts until the channel's next line";
    EXPECT_EQ(1, f2.count[1]);
    // B went down at frame 0 and the read at frame 1 gave nothing, yet the release still shows at
    // the next good reading.
    EXPECT_EQ(KPAD_BUTTON_B, f2.sample[1].release);
}

// The disconnection at frame 0 lasts through frames 1 and 2, which have no line for the channel;
// the line at frame 3 connects it again.
TEST_F(WPADTest, DisconnectEmptiesChannelUntilItsNextLine) {
    Load("0 0 none 0 0\n"
         "3 0 a\n");
    Poll();
    WPADDisconnect(0);
    EXPECT_EQ(1u, WPADHostGetDisconnectCount(0));
    Frame f1 = Poll();
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, f1.probe[0]);
    EXPECT_EQ(WPAD_DEV_NOT_FOUND, f1.type[0]);
    Frame f2 = Poll();
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, f2.probe[0]);
    Frame f3 = Poll();
    EXPECT_EQ(WPAD_ERR_NONE, f3.probe[0]);
    EXPECT_EQ(KPAD_BUTTON_A, f3.sample[0].hold);
    EXPECT_EQ(KPAD_BUTTON_A, f3.sample[0].trig) << "nothing was held across the disconnection";
}

TEST_F(WPADTest, PointerOffKeepsLastPositionAndReportsItUnseen) {
    Load("0 0 none 0.1 0.2\n"
         "1 0 none 0.7 0.8\n"
         "2 0 none 0.3 0.3 dpd=0\n");
    Poll();
    // With the pointer off, frame 1's 0.7 is not taken over: the position stays at frame 0's 0.1.
    KPADDisableDPD(0);
    EXPECT_FALSE(WPADHostIsDpdEnabled(0));
    Frame f1 = Poll();
    EXPECT_FLOAT_EQ(0.1f, f1.sample[0].pos.x);
    EXPECT_EQ(0, f1.sample[0].dpd_valid_fg);
    KPADEnableDPD(0);
    Frame f2 = Poll();
    EXPECT_EQ(0, f2.sample[0].dpd_valid_fg) << "the timeline says the pointer is not seen";
    // Frame 2 gives 0.3 along with dpd=0, so even with the pointer on again the position stays
    // 0.1.
    EXPECT_FLOAT_EQ(0.1f, f2.sample[0].pos.x);
}

TEST_F(WPADTest, MotorCommandsAreRecorded) {
    WPADControlMotor(2, WPAD_MOTOR_RUMBLE);
    EXPECT_TRUE(WPADHostIsMotorOn(2));
    WPADControlMotor(2, WPAD_MOTOR_STOP);
    EXPECT_FALSE(WPADHostIsMotorOn(2));
    // The stop counts as a command as well as the rumble.
    EXPECT_EQ(2u, WPADHostGetMotorCommandCount(2));
    WPADControlMotor(9, WPAD_MOTOR_RUMBLE);  // ignored
    EXPECT_EQ(0u, WPADHostGetMotorCommandCount(9));
}

TEST_F(WPADTest, PointerSmoothingIsRecordedPerChannel) {
    // Neither -1 is a default, so the values read next must have been written by the getter.
    float radius = -1.0f, sensitivity = -1.0f;
    KPADGetPosParam(2, &radius, &sensitivity);
    EXPECT_FLOAT_EQ(0.0f, radius);
    EXPECT_FLOAT_EQ(1.0f, sensitivity);
    KPADSetPosParam(2, 0.05f, 0.9f);
    KPADSetPosParam(4, 0.5f, 0.5f);  // no such channel
    KPADGetPosParam(2, &radius, &sensitivity);
    EXPECT_FLOAT_EQ(0.05f, radius);
    EXPECT_FLOAT_EQ(0.9f, sensitivity);
    // Either output may be left out by passing null.
    KPADGetPosParam(1, &radius, nullptr);
    EXPECT_FLOAT_EQ(0.0f, radius) << "other channels keep theirs";
    KPADGetPosParam(-1, &radius, &sensitivity);
    EXPECT_FLOAT_EQ(0.0f, radius) << "untouched for a bad channel";
    WPADHostReset();
    KPADGetPosParam(2, &radius, &sensitivity);
    EXPECT_FLOAT_EQ(0.0f, radius) << "reset";
}

TEST_F(WPADTest, BadArgumentsAndUninitialisedLibraryReadNothing) {
    KPADStatus s{};
    u32 type = 0;
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, WPADProbe(-1, &type));
    EXPECT_EQ(WPAD_DEV_NOT_FOUND, type);
    // The type pointer may be null; only the result is returned then.
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, WPADProbe(4, nullptr));
    EXPECT_LE(KPADRead(4, &s, 1), 0);
    EXPECT_LE(KPADRead(0, nullptr, 1), 0);
    EXPECT_LE(KPADRead(0, &s, 0), 0);
    WPADShutdown();
    EXPECT_EQ(KPAD_READ_ERR_INIT, KPADRead(0, &s, 1));
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, WPADProbe(0, &type));
}

TEST_F(WPADTest, MalformedTimelinesAreRejectedWithTheirLine) {
    struct Case {
        const char* text;
        // Text the error message has to contain.
        const char* expect;
    };
    const Case cases[] = {
        {"0 4 a\n", "line 1"},
        {"# ok\n0 0 a\n1 0 jump\n", "line 3"},
        {"0 0\n", "line 1"},
        {"-1 0 a\n", "line 1"},
        {"0 0 a 0.5\n", "line 1"},
        {"0 0 a nan 0\n", "line 1"},
        {"0 0 a 0 inf\n", "line 1"},
        {"0 0 a 0 0 stick=1\n", "line 1"},
        {"0 0 a 0 0 stick=1,2,3\n", "line 1"},
        {"0 0 a 0 0 colour=red\n", "line 1"},
        {"0 0 a 0 0 dev=256\n", "line 1"},
        {"0 0 a 0 0 dpd=2\n", "line 1"},
        {"0 0 0x1FFFFFFFF\n", "line 1"},
        {"99999999999 0 a\n", "line 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WPADHostLoadScriptText(c.text, &error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.expect)) << c.text << " -> " << error;
    }
    EXPECT_FALSE(WPADHostHasScript()) << "a rejected timeline loads nothing";
}

TEST_F(WPADTest, ButtonNamesNumbersAndOrderOfLines) {
    // Lines out of frame order are sorted; lines of one frame apply in file order.
    Load("2 0 0x0801\n"
         "0 0 UP+Home+1+2\n"
         "2 0 plus+minus+c+z+left+right+down\n");
    Frame f0 = Poll();
    // Button names are read without regard to case.
    EXPECT_EQ(KPAD_BUTTON_UP | KPAD_BUTTON_HOME | KPAD_BUTTON_1 | KPAD_BUTTON_2, f0.sample[0].hold);
    // Frame 1 has no line; this poll only moves on to frame 2.
    Poll();
    Frame f2 = Poll();
    // Two lines name frame 2. The later one replaces the earlier one's buttons and does not add to
    // them.
    EXPECT_EQ(KPAD_BUTTON_PLUS | KPAD_BUTTON_MINUS | KPAD_BUTTON_C | KPAD_BUTTON_Z | KPAD_BUTTON_LEFT |
                  KPAD_BUTTON_RIGHT | KPAD_BUTTON_DOWN,
              f2.sample[0].hold);
}

TEST_F(WPADTest, LoadsFileByPath) {
    const TestFolder folder("wpad_timeline");
    std::string path = folder.Path("wpad_timeline.txt");
    {
        // The inner scope closes the stream, so the text is on disc before it is loaded.
        std::ofstream out(path);
        out << "# test timeline\n0 2 a -1 1\n";
    }
    EXPECT_FALSE(WPADHostLoadScript((path + ".missing").c_str()));
    ASSERT_TRUE(WPADHostLoadScript(path.c_str()));
    Frame f = Poll();
    EXPECT_EQ(KPAD_BUTTON_A, f.sample[2].hold);
    EXPECT_FLOAT_EQ(-1.0f, f.sample[2].pos.x);
    std::remove(path.c_str());
}

// The programs' clock: a line holds from the first poll of its frame, however
// many polls a frame has (none, one, several).
s64 gWpadTestClock = 0;
// The frame source is a plain function pointer and cannot carry state, so the clock's value sits
// in a global.
s64 WpadTestClock() { return gWpadTestClock; }

TEST_F(WPADTest, WithAFrameSourceLinesHoldFromTheirFramesFirstPoll) {
    Load("0 0 none\n"
         "2 0 a\n"
         "3 0 none\n"
         "5 0 b\n");
    WPADHostSetFrameSource(&WpadTestClock);
    struct Step {
        s64 clock;
        int polls;
        u32 hold;
    };
    // Each step sets the clock, then polls that often; the hold and the frame number must be the
    // same at each of those polls. At clock 4 the lines of frames 2 and 3 have both gone by, and
    // the later one leaves nothing held.
    const Step steps[] = {
        {0, 3, 0},              // several polls in one frame
        {2, 1, KPAD_BUTTON_A},  // frame 1 never polled: 2 applies at once
        {2, 2, KPAD_BUTTON_A},
        {4, 1, 0},              // 3 passed without a poll; its line still applied in order
        {5, 1, KPAD_BUTTON_B},
    };
    for (const Step& step : steps) {
        gWpadTestClock = step.clock;
        for (int i = 0; i < step.polls; ++i) {
            Frame f = Poll();
            EXPECT_EQ(step.hold, f.sample[0].hold) << "frame " << step.clock << " poll " << i;
            EXPECT_EQ(step.clock, WPADHostGetFrame());
        }
    }
    WPADHostReset();  // forgets the source: poll cycles again
    KPADInit();
    Load("0 0 none\n1 0 a\n");
    gWpadTestClock = 100;
    Poll();
    // Counted by polls again, the poll before was frame 0 and this one is frame 1, where A goes
    // down.
    EXPECT_EQ(KPAD_BUTTON_A, Poll().sample[0].hold);
}

}  // namespace

// The last line is the one with the highest frame, not the last in the text: reads at frames 0 to
// 2 leave the timeline running, the fourth read reaches frame 3 and ends it. Unloading clears the
// ended state too.
TEST_F(WPADTest, TimelineEndsWhenItsLastLineHasTakenEffect) {
    EXPECT_FALSE(WPADHostScriptEnded());  // no timeline
    Load("0 0 a\n"
         "3 0 none\n"
         "1 0 b\n");
    KPADStatus s{};
    for (int frame = 0; frame < 3; ++frame) {
        KPADRead(0, &s, 1);
        EXPECT_FALSE(WPADHostScriptEnded()) << frame;
    }
    KPADRead(0, &s, 1);
    EXPECT_TRUE(WPADHostScriptEnded());
    WPADHostUnloadScript();
    EXPECT_FALSE(WPADHostScriptEnded());
}
