// The rumble alarm on its own thread (wall time) against the main thread's
// plays, resets and switches, and against Exit: run under ThreadSanitizer, a
// tick touching the slots outside the interrupts lock, or after Exit, is a
// reported race or a use after free.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/input/GamepadInputWii.h"
#include "game/console/ForceFeedback.h"
#include "platform/os/OSThread.h"
#include "platform/wpad/WPADHost.h"

namespace {

class ForceFeedbackAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        GamepadInputWii::AtExit();
        WPADHostReset();
    }
    void TearDown() override {
        GamepadInputWii::AtExit();
        WPADHostReset();
    }
    // Waits (at most 10 s) until the alarm has freed every slot: proof that
    // ticks run without asking how fast.
    static bool WaitUntilIdle(ForceFeedback& feedback) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            BOOL level = OSDisableInterrupts();
            bool busy = false;
            for (const ForceFeedback::ActiveRumble& slot : feedback.activeRumbles) busy |= slot.config != nullptr;
            OSRestoreInterrupts(level);
            if (!busy) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(ForceFeedbackAlarmTest, AlarmTicksPlayTheDefaultPulseToItsEnd) {
    ForceFeedback feedback;
    feedback.Init();
    feedback.PlayDefaultRumble(0);
    ASSERT_TRUE(WaitUntilIdle(feedback)) << "no tick freed the slot";
    EXPECT_EQ(2u, WPADHostGetMotorCommandCount(0)) << "switched on once and off once by the ticks";
    EXPECT_FALSE(WPADHostIsMotorOn(0));
    feedback.Exit();
}

TEST_F(ForceFeedbackAlarmTest, PlayResetAndSwitchesAgainstTheTicks) {
    ForceFeedback feedback;
    feedback.Init();
    for (int round = 0; round < 2000; ++round) {
        feedback.PlayDefaultRumble(round % 4);
        feedback.PlayRumble("Default", (round + 1) % 4, round % 3 == 0);
        if (round % 7 == 0) feedback.ResetRumbles();
        if (round % 11 == 0) feedback.DisableUntilUpdate();
        if (round % 13 == 0) feedback.EnableMasterFlag(round % 2 == 0);
        feedback.Update(0.0f);
        if (round % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    feedback.EnableMasterFlag(true);
    feedback.ResetRumbles();
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(WPADHostIsMotorOn(c)) << c;
    feedback.Exit();
}

// Exit with pulses playing and the alarm running, then the object goes away:
// no tick may follow.
TEST_F(ForceFeedbackAlarmTest, ExitWhileTicking) {
    for (int round = 0; round < 50; ++round) {
        auto feedback = std::make_unique<ForceFeedback>();
        feedback->Init();
        for (int c = 0; c < 4; ++c) feedback->PlayRumble("Default", c, true);
        if (round % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        feedback->Exit();
        for (int c = 0; c < 4; ++c) EXPECT_FALSE(WPADHostIsMotorOn(c)) << "round " << round << " controller " << c;
        feedback.reset();
    }
}

}  // namespace
