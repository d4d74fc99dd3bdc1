// The time-line bar laid out over the back buffer.
#include <gtest/gtest.h>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/running/TimeLine.h"
#include "workout/running/Workout.h"

namespace {

using workouttest::MakeDefinition;

class TimeLineTest : public devicetest::DeviceTest {
protected:
    // A progressive NTSC picture: a 640 x 480 back buffer.
    void Configure() override {
        VIHostSetTvFormat(s32(VI_NTSC));
        SCHostSetProgressiveMode(1);
        VIHostSetDTVStatus(1);
    }
    void SetUp() override {
        DeviceTest::SetUp();
        // The file system comes up before the script manager, and TearDown undoes the steps in
        // reverse, with the device last.
        FileSystem::Instance()->Init();
        ScriptManager::Instance()->Init();
    }
    void TearDown() override {
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        DeviceTest::TearDown();
    }
};

TEST_F(TimeLineTest, ThreeSequencesOn640By480) {
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    // The pixel values below hold only for this size, so a different back buffer ends the test
    // here.
    ASSERT_EQ(640u, backBuffer->GetWidth());
    ASSERT_EQ(480u, backBuffer->GetHeight());
    // 10, 20 and 30 seconds at 120 per minute.
    auto info = MakeDefinition(120.0f, {{"ten", {{"a", 2, 10}}}, {"twenty", {{"a", 2, 20}}}, {"thirty", {{"a", 2, 30}}}});
    Workout workout(false);
    workout.BindWorkoutInfo(info.get());
    // A tempo of 0 leaves the definition's 120 in force: 2 beats last 1 s, so 10 repetitions make
    // 10 s.
    ASSERT_TRUE(workout.Init(0.0f));

    TimeLine line;
    line.BindWorkout(&workout);
    const IRect& frame = line.GetFrame();
    // The bar is centred, with 64 pixels left free on either side: 640 - 2 x 64 = 512.
    EXPECT_EQ(64, frame.x);
    EXPECT_EQ(412, frame.y);
    EXPECT_EQ(512, frame.width);
    EXPECT_EQ(30, frame.height);
    EXPECT_FLOAT_EQ(512.0f / 60.0f, line.GetPixelsPerSecond());
    const auto& entries = line.GetEntries();
    ASSERT_EQ(3u, entries.size());
    // At 512 / 60 = 8.53 pixels per second, 10 s give 85.3 and 20 s give 170.7, both cut to whole
    // pixels. Each entry starts where the previous one ends: 64 + 85 = 149, 149 + 170 = 319. The
    // last would be 256 wide and end at 575, so it gets one more pixel to reach 64 + 512 = 576.
    const int x[] = {64, 149, 319}, width[] = {85, 170, 257};  // the last widened to the frame's edge
    const char* ids[] = {"ten", "twenty", "thirty"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(x[i], entries[i].rect.x) << i;
        // Entries are inset by 2 pixels at the top and bottom of the frame: 412 + 2 and 30 - 4.
        EXPECT_EQ(414, entries[i].rect.y) << i;
        EXPECT_EQ(width[i], entries[i].rect.width) << i;
        EXPECT_EQ(26, entries[i].rect.height) << i;
        EXPECT_STREQ(ids[i], entries[i].sequenceID.c_str());
    }
    // Binding again lays out afresh; null leaves it empty.
    line.BindWorkout(&workout);
    // Still 3 and not 6: the earlier entries are dropped before the new layout.
    EXPECT_EQ(3u, line.GetEntries().size());
    line.BindWorkout(nullptr);
    EXPECT_TRUE(line.GetEntries().empty());
    workout.Exit();
}

TEST_F(TimeLineTest, WorkoutWithoutLengthOrDefinitionHasNoEntries) {
    // Zero repetitions give a total of 0 s, for which no pixels per second can be worked out.
    auto info = MakeDefinition(120.0f, {{"none", {{"a", 2, 0}}}});
    Workout workout(false);
    workout.BindWorkoutInfo(info.get());
    ASSERT_TRUE(workout.Init(0.0f));
    ASSERT_FLOAT_EQ(0.0f, workout.GetTotalDuration());
    TimeLine line;
    line.BindWorkout(&workout);
    EXPECT_TRUE(line.GetEntries().empty());
    workout.Exit();  // unbinds the definition
    // The workout object still exists but has no definition, a different case from binding null.
    line.BindWorkout(&workout);
    EXPECT_TRUE(line.GetEntries().empty());
}

TEST_F(TimeLineTest, BlinkTimerRunsOnlyWithAWorkout) {
    TimeLine line;
    line.Update(0.5f);
    EXPECT_FLOAT_EQ(0.0f, line.GetBlinkTimer());
    auto info = MakeDefinition(120.0f, {{"s", {{"a", 2, 1}}}});
    Workout workout(false);
    workout.BindWorkoutInfo(info.get());
    ASSERT_TRUE(workout.Init(0.0f));
    line.BindWorkout(&workout);
    line.Update(0.5f);
    // The first update finds the timer at 0 and sets it to the full 2 s without taking off its own
    // 0.5; the next one counts down to 1.5.
    EXPECT_FLOAT_EQ(2.0f, line.GetBlinkTimer());
    line.Update(0.5f);
    EXPECT_FLOAT_EQ(1.5f, line.GetBlinkTimer());
    workout.Exit();
}

}  // namespace
