/*
 * Feeds a frame-time meter fixed samples through the shared TimeInfo and checks that it publishes
 * a mean once the summed times reach its interval, then starts over.
 */
#include <gtest/gtest.h>

#include "engine/frame/FpsDisplay.h"
#include "engine/frame/TimeInfo.h"

TEST(FpsDisplayTest, MeanPublishedWhenSumReachesIntervalThenRestarts) {
    TimeInfo* time = TimeInfo::Instance();
    FpsDisplay meter(1.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        time->Update(0.1f, 0.25f);
        meter.Update(0.0f);
        EXPECT_EQ(0.0f, meter.meanFrameTime) << frame;
        EXPECT_EQ(u32(frame), meter.frameCount);
    }
    time->Update(0.1f, 0.25f);
    meter.Update(123.0f);  // the argument is not used
    EXPECT_EQ(0.25f, meter.meanFrameTime);
    EXPECT_EQ(0u, meter.frameCount);
    EXPECT_EQ(0.0f, meter.summedTime);
    EXPECT_EQ(0.25f, meter.lastFrameTime);

    // A second interval with faster frames publishes their mean.
    for (int frame = 0; frame < 10; ++frame) {
        // Eight samples of 0.125 s fill the one-second interval; the last two begin another sum.
        time->Update(0.1f, 0.125f);
        meter.Update(0.0f);
    }
    EXPECT_EQ(0.125f, meter.meanFrameTime);
}
