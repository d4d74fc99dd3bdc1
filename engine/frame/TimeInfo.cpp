/*
 * A long frame shows in frameTime only; both totals follow step.
 */
#include "engine/frame/TimeInfo.h"

void TimeInfo::Update(float step, float measured) {
    timeStep = step;
    frameTime = measured;
    totalTime += step;
    runningTime += step;
    ++frameCount;
}
