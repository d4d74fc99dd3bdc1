// Rumble pulses tick by tick (the alarm stopped, DoUpdate driven by hand with
// the alarm's 0.02 s), the ten slots, the master switch and its "off until
// the next update" rule, seen on the remotes' motors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/input/GamepadInputWii.h"
#include "game/console/ForceFeedback.h"
#include "platform/wpad/WPADHost.h"

namespace {

// Drives a ForceFeedback by hand and checks both its own fields (slots, patterns, flags) and the
// motors of the host's remotes. A test plays a pattern, which takes a slot pointing at its config,
// then calls Tick to move time on by one alarm period. The motors follow on a tick, or at once
// when a stop is asked for. SetUp has to end the alarm after Init, or its calls would mix with the
// counted ones. The last test uses no fixture, since it needs the object before Init has run.
class ForceFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        GamepadInputWii::AtExit();
        WPADHostReset();
        feedback.Init();
        feedback.EndRumbleAlarm();  // the ticks below are the only ones
    }
    // One test has already called Exit when this runs, so Exit has to bear a second call.
    void TearDown() override {
        feedback.Exit();
        GamepadInputWii::AtExit();
        WPADHostReset();
    }
    // The value passed is the time step in seconds, 0.02, despite its name: three ticks take a
    // pulse to 0.06.
    void Tick() { feedback.DoUpdate(ForceFeedback::updateFrequence); }
    static bool MotorOn(int controller) { return WPADHostIsMotorOn(controller); }
    int BusySlots() const {
        int busy = 0;
        for (const ForceFeedback::ActiveRumble& slot : feedback.activeRumbles) busy += slot.config != nullptr;
        return busy;
    }

    ForceFeedback feedback;
};

// The built-in pulse is one whole cycle: 0.07 on plus 0.07 off gives 0.14, which is also its
// duration. A lookup that fails gives null, not the default.
TEST_F(ForceFeedbackTest, InitMakesTheDefaultPulseAndTenFreeSlots) {
    ASSERT_EQ(1u, feedback.rumbleConfigs.size());
    const ForceFeedback::RumbleConfig* pulse = feedback.FindRumbleConfig("Default");
    ASSERT_NE(nullptr, pulse);
    EXPECT_FLOAT_EQ(0.07f, pulse->onTime);
    EXPECT_FLOAT_EQ(0.07f, pulse->offTime);
    EXPECT_FLOAT_EQ(0.14f, pulse->cycleTime);
    EXPECT_FLOAT_EQ(0.14f, pulse->duration);
    EXPECT_EQ(nullptr, feedback.FindRumbleConfig("default")) << "names match exactly";
    EXPECT_EQ(nullptr, feedback.FindRumbleConfig(nullptr));
    EXPECT_EQ(size_t(ForceFeedback::SLOTS), feedback.activeRumbles.size());
    EXPECT_EQ(0, BusySlots());
    EXPECT_TRUE(feedback.isInitialised);
}

// On at the first tick, off at the fourth (cycle 0.08 past the 0.07 on time);
// the eighth tick's cycle (0.16) passes 0.14 and restarts; the ninth tick's
// elapsed time (0.18) passes the duration and frees the slot.
TEST_F(ForceFeedbackTest, DefaultPulseTickByTick) {
    feedback.PlayDefaultRumble(0);
    ASSERT_EQ(1, BusySlots());
    const ForceFeedback::ActiveRumble& slot = feedback.activeRumbles[0];
    struct Row {
        int tick;
        bool motor;
        bool playing;
        // The value left after the tick. Row 8 has 0 because the restart drops the overshoot of
        // 0.02 instead of carrying it over.
        float cycleElapsed;
    };
    const Row rows[] = {{1, true, true, 0.02f},   {2, true, true, 0.04f},   {3, true, true, 0.06f},
                        {4, false, true, 0.08f},  {5, false, true, 0.10f},  {6, false, true, 0.12f},
                        {7, false, true, 0.14f},  {8, false, true, 0.0f},   {9, false, false, 0.02f}};
    for (const Row& r : rows) {
        Tick();
        EXPECT_EQ(r.motor, MotorOn(0)) << "tick " << r.tick;
        EXPECT_EQ(r.motor, feedback.motorState[0]) << "tick " << r.tick;
        EXPECT_EQ(r.playing, slot.config != nullptr) << "tick " << r.tick;
        EXPECT_NEAR(r.cycleElapsed, slot.cycleElapsed, 1e-6f) << "tick " << r.tick;
        for (int c = 1; c < 4; ++c) EXPECT_FALSE(MotorOn(c)) << "tick " << r.tick << " controller " << c;
    }
    // Nine ticks but two commands: one goes out when the motor's state changes, on at tick 1 and
    // off at tick 4, not on each tick.
    EXPECT_EQ(2u, WPADHostGetMotorCommandCount(0)) << "one start, one stop";
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(2u, WPADHostGetMotorCommandCount(0)) << "a freed slot sends nothing";
}

TEST_F(ForceFeedbackTest, LoopingPulseComesBackAfterItsDuration) {
    feedback.PlayRumble("Default", 2, true);
    // One character per tick, so a failure shows the whole pattern. The on phases begin at ticks
    // 1, 9 and 17, eight apart, because the restarts at 8 and 16 each use up a tick with the motor
    // off.
    std::string motor;
    for (int tick = 1; tick <= 18; ++tick) {
        Tick();
        motor += MotorOn(2) ? '1' : '0';
    }
    // Ticks 1-3 on; the cycle restarts at 8; at 9 the elapsed time wraps and
    // the fresh cycle turns the motor on again.
    EXPECT_EQ("111000001110000011", motor);
    EXPECT_NE(nullptr, feedback.activeRumbles[0].config);
}

TEST_F(ForceFeedbackTest, DefaultAgainDoesNotRestartButPlayRumbleRestartsTheElapsedTime) {
    feedback.PlayDefaultRumble(1);
    for (int i = 0; i < 3; ++i) Tick();
    const ForceFeedback::ActiveRumble& slot = feedback.activeRumbles[0];
    // The default already plays on this controller, so its slot is left alone: elapsed stays 0.06,
    // and six more ticks make nine.
    feedback.PlayDefaultRumble(1);
    EXPECT_NEAR(0.06f, slot.elapsed, 1e-6f);
    EXPECT_EQ(1, BusySlots());
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(nullptr, slot.config) << "freed at the ninth tick of the first play";

    feedback.PlayDefaultRumble(1);
    for (int i = 0; i < 3; ++i) Tick();
    // PlayRumble finds the slot in use for this name and controller and zeroes its elapsed time
    // only. The motor keeps its rhythm while the duration is counted afresh.
    feedback.PlayRumble("Default", 1, false);
    EXPECT_EQ(1, BusySlots()) << "the same slot";
    EXPECT_FLOAT_EQ(0.0f, slot.elapsed);
    EXPECT_NEAR(0.06f, slot.cycleElapsed, 1e-6f) << "the cycle runs on";
}

TEST_F(ForceFeedbackTest, EleventhPatternIsDropped) {
    // Ten patterns of their own beside "Default", added before any slot
    // points into the list.
    for (int i = 0; i < 10; ++i) {
        ForceFeedback::RumbleConfig config;
        config.name = String(("P" + std::to_string(i)).c_str());
        config.onTime = config.offTime = 0.5f;
        config.cycleTime = config.duration = 1.0f;
        // Slots hold pointers to the configs, so a push_back that moves the vector's storage while
        // a slot is busy would leave them dangling.
        feedback.rumbleConfigs.push_back(config);
    }
    // P0, P4 and P8 share controller 0 and still take a slot each: a slot belongs to a pair of
    // name and controller.
    for (int i = 0; i < 10; ++i) feedback.PlayRumble(("P" + std::to_string(i)).c_str(), i % 4, false);
    ASSERT_EQ(10, BusySlots());
    feedback.PlayDefaultRumble(0);
    EXPECT_EQ(nullptr, feedback.FindActiveRumble("Default", 0));
    for (const ForceFeedback::ActiveRumble& slot : feedback.activeRumbles) {
        EXPECT_STRNE("Default", slot.config->name.c_str());
    }
    // A pattern already playing still finds its own slot.
    feedback.PlayRumble("P3", 3, true);
    EXPECT_TRUE(feedback.FindActiveRumble("P3", 3)->loop);
    Tick();
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(MotorOn(c)) << c;
}

TEST_F(ForceFeedbackTest, UnknownNameOrControllerPlaysNothing) {
    feedback.PlayRumble("Nothing", 0, false);
    feedback.PlayRumble(nullptr, 0, false);
    feedback.PlayRumble("Default", 4, false);
    feedback.PlayRumble("Default", -1, false);
    EXPECT_EQ(0, BusySlots());
    Tick();
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(MotorOn(c));
}

TEST_F(ForceFeedbackTest, NoMotorUntilTheUpdateAfterDisableUntilUpdate) {
    feedback.DisableUntilUpdate();
    // Stopping sends a command even though no motor was running, so the checks below compare with
    // this count, not with zero.
    const u32 commands = WPADHostGetMotorCommandCount(0);
    EXPECT_EQ(1u, commands) << "the motor is stopped";
    feedback.DisableUntilUpdate();  // a second one does nothing
    EXPECT_EQ(commands, WPADHostGetMotorCommandCount(0));
    feedback.EnableMasterFlag(true);  // refused until the update
    EXPECT_FALSE(feedback.isMasterEnabled);

    feedback.PlayDefaultRumble(0);
    Tick();
    EXPECT_FALSE(MotorOn(0));
    EXPECT_FALSE(feedback.motorState[0]) << "nothing recorded while off";
    EXPECT_EQ(commands, WPADHostGetMotorCommandCount(0));

    feedback.Update(1.0f / 60.0f);
    EXPECT_TRUE(feedback.isMasterEnabled);
    EXPECT_FALSE(feedback.isDisabledUntilUpdate);
    // The two ticks since the play add up to 0.04 s at most, still under the 0.07 s on time.
    Tick();
    EXPECT_TRUE(MotorOn(0)) << "the pulse, still in its on time, is felt again";
}

TEST_F(ForceFeedbackTest, MasterSwitchOffStopsTheMotors) {
    feedback.PlayDefaultRumble(3);
    Tick();
    ASSERT_TRUE(MotorOn(3));
    feedback.EnableMasterFlag(false);
    EXPECT_FALSE(MotorOn(3));
    EXPECT_FALSE(feedback.isMasterEnabled);
    feedback.EnableMasterFlag(true);
    EXPECT_TRUE(feedback.isMasterEnabled);
    EXPECT_FALSE(feedback.IsEnabled(4));
    EXPECT_FALSE(feedback.IsEnabled(-1));
}

TEST_F(ForceFeedbackTest, ResetStopsTheMotorsAndFreesEverySlot) {
    feedback.PlayDefaultRumble(0);
    feedback.PlayRumble("Default", 1, true);
    Tick();
    ASSERT_TRUE(MotorOn(0));
    ASSERT_TRUE(MotorOn(1));
    feedback.ResetRumbles();
    EXPECT_FALSE(MotorOn(0));
    EXPECT_FALSE(MotorOn(1));
    EXPECT_EQ(0, BusySlots());
    Tick();
    EXPECT_FALSE(MotorOn(1)) << "the looping one is gone too";
}

TEST_F(ForceFeedbackTest, ExitStopsTheMotorsAndLeavesNothingToPlay) {
    feedback.PlayDefaultRumble(0);
    Tick();
    ASSERT_TRUE(MotorOn(0));
    feedback.Exit();
    EXPECT_FALSE(MotorOn(0));
    EXPECT_FALSE(feedback.isInitialised);
    EXPECT_TRUE(feedback.activeRumbles.empty());
    EXPECT_TRUE(feedback.rumbleConfigs.empty());
    // With both lists empty, these calls must neither find the pattern nor index a slot; getting
    // to the end without a crash is part of the check.
    feedback.PlayDefaultRumble(0);
    feedback.ResetRumbles();
    Tick();
    EXPECT_FALSE(MotorOn(0));
    feedback.Update(0.0f);
}

// The master switch before Init: it is the part the game relies on first.
TEST(ForceFeedbackFlagsTest, DisabledUntilTheNextUpdateOnlyOnceInitialised) {
    // DisableUntilUpdate already works on a bare object, but the Update that would lift it is
    // ignored until Init has run.
    ForceFeedback feedback;
    feedback.DisableUntilUpdate();
    feedback.Update(0.0f);
    EXPECT_FALSE(feedback.isMasterEnabled) << "Update does nothing before Init";
    feedback.Init();
    feedback.EndRumbleAlarm();
    feedback.Update(0.0f);
    EXPECT_TRUE(feedback.isMasterEnabled);
    feedback.Exit();
    // Without a fixture the test has to put the shared gamepad and remote state back itself.
    GamepadInputWii::AtExit();
    WPADHostReset();
}

}  // namespace
