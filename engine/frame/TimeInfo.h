#pragma once
// Per-frame timing, written once per frame by the frame loop and read
// directly by shaders, the event manager and FpsDisplay.
#include "base/core/Singleton.h"
#include "platform/os/OSTypes.h"

class TimeInfo : public Singleton<TimeInfo, 4> {
public:
    TimeInfo() = default;

    // Stores both times, advances both running totals by timeStep, counts the frame.
    void Update(float timeStep, float frameTime);

    float timeStep = 0.0f;     // capped step of the current frame (seconds)
    float frameTime = 0.0f;    // measured, uncapped time that produced it
    float totalTime = 0.0f;    // sum of time steps
    float runningTime = 0.0f;  // sum of time steps (what the game reads)
    u32 frameCount = 0;
};
