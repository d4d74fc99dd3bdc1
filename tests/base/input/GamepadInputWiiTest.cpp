/*
 * Feeds scripted controller samples to the host's WPAD layer and checks what GamepadInputWii
 * reports for them. A script line starts with a frame number and a channel, and each Update moves
 * on by one frame, so tests load a script, update, then read. The pad object and the host layer
 * are shared by the whole process, so the fixture resets both around each test. Between them the
 * tests cover button and pointer histories, probe errors, connections, motor and pointer commands,
 * index checks, the block allocator and the separate fail-safe reader.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "base/input/FailSafeInput.h"
#include "base/input/GamepadInputWii.h"
#include "platform/wpad/WPADHost.h"

namespace {

class GamepadInputWiiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old pad state goes first, then the host's scripts and counters, and only then does
        // Init run, so that it starts against a clean host.
        GamepadInputWii::AtExit();
        WPADHostReset();
        pad().Init();
    }
    void TearDown() override {
        GamepadInputWii::AtExit();
        WPADHostReset();
    }
    // Looks the instance up on every call, so no test keeps a reference across AtExit.
    GamepadInputWii& pad() { return *GamepadInputWii::Instance(); }
    // A bad script fails the test with the parser's message. The assertion only leaves this
    // helper, so the calling test still runs on.
    void Load(const char* text) {
        std::string error;
        ASSERT_TRUE(WPADHostLoadScriptText(text, &error)) << error;
    }
};

TEST_F(GamepadInputWiiTest, ButtonsPointerAndDeltaFollowTheNewestSample) {
    Load("0 0 a 10 5\n"
         "1 0 a+b 30 2\n"
         "2 0 none\n");
    pad().Update(1.0f / 60);
    EXPECT_EQ(KPAD_BUTTON_A, pad().GetButtons(0));
    // Down events hold only newly pressed buttons: A counts in the first frame, and in the second,
    // with A still held, only B does.
    EXPECT_EQ(KPAD_BUTTON_A, pad().GetButtonDownEvents(0));
    EXPECT_FLOAT_EQ(10.0f, pad().GetAimPositionX(0));
    pad().Update(1.0f / 60);
    EXPECT_EQ(KPAD_BUTTON_A | KPAD_BUTTON_B, pad().GetButtons(0));
    EXPECT_EQ(KPAD_BUTTON_B, pad().GetButtonDownEvents(0));
    EXPECT_FLOAT_EQ(30.0f, pad().GetAimPositionX(0));
    // 10 - 30 = -20 for x, and 5 - 2 = 3 for y below.
    EXPECT_FLOAT_EQ(-20.0f, pad().GetAimDeltaX(0)) << "previous minus current";
    EXPECT_FLOAT_EQ(3.0f, pad().GetAimDeltaY(0));
    pad().Update(1.0f / 60);
    EXPECT_EQ(0u, pad().GetButtons(0));
    EXPECT_EQ(KPAD_BUTTON_A | KPAD_BUTTON_B, pad().GetButtonUpEvents(0));
    // The third script line gives no position. A pointer that fell back to x = 0 would show a
    // delta of 30 here.
    EXPECT_FLOAT_EQ(0.0f, pad().GetAimDeltaX(0));
}

// A held back: gone from the masks at once and until a sample without it;
// B, pressed meanwhile, is seen; the raw sample keeps both.
TEST_F(GamepadInputWiiTest, HeldBackButtonsAreSeenAgainOnlyAfterTheirRelease) {
    Load("0 0 a\n"
         "1 0 a+b\n"
         "2 0 a\n"
         "3 0 none\n"
         "4 0 a\n");
    pad().Update(1.0f / 60);
    ASSERT_EQ(KPAD_BUTTON_A, pad().GetButtonDownEvents(0));
    // Has to follow an Update, since it acts on the buttons held at that moment. It also clears
    // the down event that was just reported.
    pad().HoldBackHeldButtons();
    EXPECT_EQ(0u, pad().GetButtons(0));
    EXPECT_EQ(0u, pad().GetButtonDownEvents(0));
    struct Step {
        u32 buttons, down, up;
    };
    // Row i is the result of script frame i + 1. A stays hidden through frames 1 and 2, and its
    // release in frame 3 gives no up event because its press was taken back. Only then can frame 4
    // report it as new.
    const Step steps[] = {
        {KPAD_BUTTON_B, KPAD_BUTTON_B, 0},  // A still held: only B
        {0, 0, KPAD_BUTTON_B},              // B let go is seen, A is not
        {0, 0, 0},                          // A let go: no up event either
        {KPAD_BUTTON_A, KPAD_BUTTON_A, 0},  // a new press of A
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        pad().Update(1.0f / 60);
        EXPECT_EQ(steps[i].buttons, pad().GetButtons(0)) << "frame " << i + 1;
        EXPECT_EQ(steps[i].down, pad().GetButtonDownEvents(0)) << "frame " << i + 1;
        EXPECT_EQ(steps[i].up, pad().GetButtonUpEvents(0)) << "frame " << i + 1;
        if (i == 0) {
            EXPECT_EQ(KPAD_BUTTON_A | KPAD_BUTTON_B, pad().GetKPADStatusRaw(0, 0)->hold);
        }
    }
}

TEST_F(GamepadInputWiiTest, ProbeErrorKeepsLastGoodSampleButReadsNoButtons) {
    Load("0 0 a 0.5 0.25 acc=0.1,0.2,0.3\n"
         "1 0 a 0.9 0.9 probe=-3\n"
         "2 0 a 0.9 0.9 probe=-1\n"
         "3 0 a -0.5 0.5\n");
    pad().Update(0.016f);
    ASSERT_EQ(1, pad().sampleCount[0]);
    // A non-zero reading, so that the 0 expected after the error cannot be a leftover.
    EXPECT_FLOAT_EQ(0.2f, pad().GetAccelerationY(0));

    pad().Update(0.016f);  // transfer error: the last good reading stands in
    EXPECT_EQ(WPAD_ERR_TRANSFER, pad().GetProbeResultRaw(0));
    EXPECT_LE(pad().sampleCount[0], 0);
    EXPECT_EQ(0u, pad().GetButtons(0)) << "no sample read this frame";
    // Unlike the pointer, acceleration is not carried over from the last good sample.
    EXPECT_FLOAT_EQ(0.0f, pad().GetAccelerationY(0));
    EXPECT_FLOAT_EQ(0.5f, pad().GetAimPositionX(0)) << "the pointer does not jump";
    EXPECT_FLOAT_EQ(0.0f, pad().GetAimDeltaX(0));
    ASSERT_NE(nullptr, pad().GetKPADStatusRaw(0, 0));
    EXPECT_FLOAT_EQ(0.5f, pad().GetKPADStatusRaw(0, 0)->pos.x);
    EXPECT_EQ(KPAD_BUTTON_A, pad().GetKPADStatusRaw(0, 0)->hold) << "raw readers see the good sample";

    pad().Update(0.016f);  // other errors: histories keep their values
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, pad().GetProbeResultRaw(0));
    EXPECT_FLOAT_EQ(0.5f, pad().GetAimPositionX(0));

    pad().Update(0.016f);
    EXPECT_FLOAT_EQ(-0.5f, pad().GetAimPositionX(0));
    // Measured from the last good position: 0.5 - (-0.5) = 1. Had the 0.9 of a failed sample been
    // taken, it would be 1.4.
    EXPECT_FLOAT_EQ(1.0f, pad().GetAimDeltaX(0));
}

TEST_F(GamepadInputWiiTest, EachOfTheFourStandInErrorsKeepsTheLastGoodSampleAndOthersDoNot) {
    // After -2, -3, -4 or -7 the last good reading stands
    // in as the newest sample and the histories move on (the pointer stays,
    // so its delta becomes 0); after any other error they keep their values.
    struct Case {
        int probe;
        bool standsIn;
    };
    // The numbers from -1 to -8 are all tried, so a range check in place of the four separate
    // values would fail.
    for (const Case c : {Case{-2, true}, Case{-3, true}, Case{-4, true}, Case{-7, true}, Case{-1, false},
                         Case{-5, false}, Case{-6, false}, Case{-8, false}}) {
        SCOPED_TRACE(c.probe);
        // Every case needs a fresh pad and host, since histories and script frames would otherwise
        // run on from the previous one.
        GamepadInputWii::AtExit();
        WPADHostReset();
        pad().Init();
        // Frame 0 attaches the Nunchuk and sets the origin, frame 1 moves to (0.5, -0.25) for a
        // delta of (-0.5, 0.25), and frame 2 fails with different values. The non-zero delta is
        // what tells a history that moved on from one that stood still.
        const std::string script = "0 0 none 0 0 dev=1 stick=0,0\n"
                                   "1 0 a 0.5 -0.25 stick=0.75,-1\n"
                                   "2 0 a 0.9 0.9 stick=0,1 probe=" + std::to_string(c.probe) + "\n";
        Load(script.c_str());
        pad().Update(0.016f);
        pad().Update(0.016f);
        ASSERT_EQ(KPAD_BUTTON_A, pad().GetButtons(0));
        ASSERT_FLOAT_EQ(-0.5f, pad().GetAimDeltaX(0));

        pad().Update(0.016f);
        EXPECT_EQ(c.probe, pad().GetProbeResultRaw(0));
        EXPECT_LE(pad().sampleCount[0], 0);
        EXPECT_EQ(0u, pad().GetButtons(0)) << "no sample read this frame";
        EXPECT_EQ(0u, pad().GetButtonDownEvents(0));
        EXPECT_FLOAT_EQ(0.5f, pad().GetAimPositionX(0)) << "the pointer never takes the unread position";
        EXPECT_FLOAT_EQ(-0.25f, pad().GetAimPositionY(0));
        EXPECT_FLOAT_EQ(0.75f, pad().GetStickX(0));
        EXPECT_FLOAT_EQ(-1.0f, pad().GetStickY(0));
        // Position and stick are the same in both groups, so the delta and the raw sample show
        // which path was taken.
        if (c.standsIn) {
            EXPECT_FLOAT_EQ(0.0f, pad().GetAimDeltaX(0)) << "previous = current = the last good position";
            EXPECT_FLOAT_EQ(0.0f, pad().GetAimDeltaY(0));
            ASSERT_NE(nullptr, pad().GetKPADStatusRaw(0, 0));
            EXPECT_FLOAT_EQ(0.5f, pad().GetKPADStatusRaw(0, 0)->pos.x);
            EXPECT_EQ(KPAD_BUTTON_A, pad().GetKPADStatusRaw(0, 0)->hold);
        } else {
            EXPECT_FLOAT_EQ(-0.5f, pad().GetAimDeltaX(0)) << "histories keep their values";
            EXPECT_FLOAT_EQ(0.25f, pad().GetAimDeltaY(0));
        }
    }
}

TEST_F(GamepadInputWiiTest, StickOnlyWithNunchukAndConnectionCountPerUpdate) {
    Load("0 0 none 0 0 dev=1 stick=0.5,-0.5\n"
         "0 2 none\n"
         "1 0 none dev=0\n");
    pad().Update(0.016f);
    EXPECT_FLOAT_EQ(0.5f, pad().GetStickX(0));
    EXPECT_FLOAT_EQ(-0.5f, pad().GetStickY(0));
    // Channels 0 and 2 are counted; the gap at channel 1 does not end the count.
    EXPECT_EQ(2, pad().connectedCount);
    EXPECT_TRUE(pad().IsControllerConnected(2));
    EXPECT_FALSE(pad().IsControllerConnected(1));
    pad().Update(0.016f);
    // The new line sets dev=0 and gives no stick, so the 0.5 from the frame before must not
    // linger.
    EXPECT_FLOAT_EQ(0.0f, pad().GetStickX(0)) << "no Nunchuk: (0, 0) whatever came before";
    EXPECT_FLOAT_EQ(0.0f, pad().GetStickY(0));
    EXPECT_EQ(2, pad().connectedCount) << "counted per update, not accumulated";
}

// The device type decides, not the channel number alone: a board on channel 3 ignores the
// disconnect request, while an ordinary remote there obeys it.
TEST_F(GamepadInputWiiTest, BalanceBoardOnChannelThreeStaysConnected) {
    Load("0 3 none dev=3\n"
         "0 1 none\n");
    pad().Update(0.016f);
    ASSERT_TRUE(pad().IsControllerConnected(3));
    pad().DisconnectController(3);
    EXPECT_EQ(0u, WPADHostGetDisconnectCount(3));
    pad().DisconnectController(1);
    EXPECT_EQ(1u, WPADHostGetDisconnectCount(1));
    pad().DisconnectController(2);  // not connected: nothing sent
    EXPECT_EQ(0u, WPADHostGetDisconnectCount(2));
    // The disconnect shows in IsControllerConnected after the next Update.
    pad().Update(0.016f);
    EXPECT_FALSE(pad().IsControllerConnected(1));
    EXPECT_TRUE(pad().IsControllerConnected(3));

    WPADHostReset();
    // The host reset drops the board and the counters. The flag is cleared before Init so that the
    // pad is set up again, and the same channel now gets a plain remote.
    pad().initialised = false;
    pad().Init();
    Load("0 3 none\n");
    pad().Update(0.016f);
    pad().DisconnectController(3);
    EXPECT_EQ(1u, WPADHostGetDisconnectCount(3)) << "a remote on channel 3 is disconnected";
}

TEST_F(GamepadInputWiiTest, MotorAndPointerCommands) {
    pad().StartMotor(0);
    pad().StartMotor(0);
    // Starting a running motor sends nothing, but each stop is sent even if the motor is already
    // off: 1 start + 2 stops = 3 commands below.
    EXPECT_EQ(1u, WPADHostGetMotorCommandCount(0));
    EXPECT_TRUE(WPADHostIsMotorOn(0));
    pad().StopMotor(0);
    pad().StopMotor(0);
    EXPECT_EQ(3u, WPADHostGetMotorCommandCount(0));
    EXPECT_FALSE(WPADHostIsMotorOn(0));

    pad().EnableDpd(1, false);
    EXPECT_FALSE(pad().pointerEnabled[1]);
    EXPECT_FALSE(WPADHostIsDpdEnabled(1));
    pad().EnableDpd(1, true);
    EXPECT_TRUE(WPADHostIsDpdEnabled(1));
}

TEST_F(GamepadInputWiiTest, ChannelAndSampleIndicesAreChecked) {
    pad().Update(0.016f);
    // As unsigned, -1 becomes 4294967295, so one upper bound check covers it. 4 is the first
    // channel past the end.
    for (int ch : {-1, 4, 1000}) {
        EXPECT_EQ(0u, pad().GetButtons(unsigned(ch)));
        EXPECT_FLOAT_EQ(0.0f, pad().GetAimPositionX(unsigned(ch)));
        EXPECT_FLOAT_EQ(0.0f, pad().GetStickY(unsigned(ch)));
        EXPECT_FALSE(pad().IsControllerConnected(unsigned(ch)));
        EXPECT_EQ(nullptr, pad().GetKPADStatusRaw(unsigned(ch), 0));
        // These commands return nothing to check; they only have to ignore the bad channel.
        pad().StartMotor(ch);
        pad().StopMotor(ch);
        pad().EnableDpd(unsigned(ch), false);
        pad().DisconnectController(unsigned(ch));
    }
    EXPECT_EQ(nullptr, pad().GetKPADStatusRaw(0, -1));
    // Each channel keeps 16 samples, so 15 is the last valid index. It gives a pointer even though
    // no script was loaded.
    EXPECT_EQ(nullptr, pad().GetKPADStatusRaw(0, 16));
    EXPECT_NE(nullptr, pad().GetKPADStatusRaw(0, 15));
}

// There are four slots for five blocks. The fifth allocation still succeeds but is not recorded,
// so Exit cannot know of it.
TEST_F(GamepadInputWiiTest, PadAllocRemembersFourAlignedBlocks) {
    void* blocks[5];
    for (void*& block : blocks) {
        block = GamepadInputWii::PadAlloc(100);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 128);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i], GamepadInputWii::padAllocs[i]);
    }
    EXPECT_EQ(1, GamepadInputWii::PadFree(blocks[1]));
    EXPECT_EQ(nullptr, GamepadInputWii::padAllocs[1]);
    // Slot 1 is the only gap, so the new block must land there and leave the others in place.
    blocks[1] = GamepadInputWii::PadAlloc(64);
    EXPECT_EQ(blocks[1], GamepadInputWii::padAllocs[1]) << "first free slot";
    GamepadInputWii::PadFree(blocks[4]);  // never remembered: its owner frees it
    // Exit empties all the slots, so the test does not free the remembered blocks itself.
    pad().Exit();
    for (void* slot : GamepadInputWii::padAllocs) {
        EXPECT_EQ(nullptr, slot);
    }
}

TEST_F(GamepadInputWiiTest, FailSafeReaderSeesRemoteZero) {
    Load("0 0 home+b\n"
         "1 0 none\n");
    // This reader takes its sample without an Update of the pad object.
    FailSafeInput::Update();
    EXPECT_TRUE(FailSafeInput::IsPressed(KPAD_BUTTON_HOME));
    // One button of the mask is enough: B is held and A is not, so A | B is true while A alone is
    // false.
    EXPECT_TRUE(FailSafeInput::IsPressed(KPAD_BUTTON_A | KPAD_BUTTON_B));
    EXPECT_FALSE(FailSafeInput::IsPressed(KPAD_BUTTON_A));
    FailSafeInput::Update();
    EXPECT_FALSE(FailSafeInput::IsPressed(KPAD_BUTTON_HOME));
}

}  // namespace
