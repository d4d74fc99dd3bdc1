/*
 * With an interval of 1.0 and steady frames of 0.25, the mean is published on every fourth frame.
 */
#include "engine/frame/FpsDisplay.h"

#include "engine/frame/TimeInfo.h"

FpsDisplay::FpsDisplay(float meterInterval) : interval(meterInterval) {}

void FpsDisplay::Update(float) {
    frameCount += 1;
    lastFrameTime = TimeInfo::Instance()->frameTime;
    summedTime += lastFrameTime;
    if (summedTime >= interval) {
        meanFrameTime = summedTime / static_cast<float>(frameCount);
        summedTime = 0.0f;
        frameCount = 0;
    }
}
