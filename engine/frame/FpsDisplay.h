#pragma once
// Mean-frame-time meter: sums TimeInfo's frame times and, once the sum
// reaches the interval, publishes their mean and starts over.
#include "platform/os/OSTypes.h"

class FpsDisplay {
public:
    explicit FpsDisplay(float interval);

    // The argument is not used; the meter reads TimeInfo.
    void Update(float);

    u32 frameCount = 0;
    float lastFrameTime = 0.0f;
    float summedTime = 0.0f;
    float interval;
    float meanFrameTime = 0.0f;
};
