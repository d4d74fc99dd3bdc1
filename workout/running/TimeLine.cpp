#include "workout/running/TimeLine.h"

#include <cmath>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "workout/running/Workout.h"

namespace {

// Truncation toward zero, clamped to the int range (a huge or undefined
// width never reaches the integer conversion).
s32 Pixels(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return s32(value);
}

}  // namespace

void TimeLine::BindWorkout(Workout* bound) {
    workout = bound;
    entries.clear();
    if (workout == nullptr || workout->GetWorkoutInfo() == nullptr) {
        return;
    }
    const float total = workout->GetTotalDuration();
    if (!(total > 0.0f)) {
        return;  // nothing to divide the bar by
    }
    // The back buffer's rectangle: it always starts at the origin.
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    const float x = 0.0f;
    const float w = backBuffer != nullptr ? float(backBuffer->GetWidth()) : 0.0f;
    const float h = backBuffer != nullptr ? float(backBuffer->GetHeight()) : 0.0f;

    frame = IRect(Pixels(x + 0.1f * w), Pixels(h - 68.0f), Pixels(0.8f * w), 30);
    pixelsPerSecond = 0.8f * w / total;

    const unsigned count = unsigned(workout->GetSequences().size());
    s32 left = frame.x;
    for (unsigned i = 0; i < count; ++i) {
        const s32 width = Pixels(workout->GetSequenceTime(i) * pixelsPerSecond);
        entries.push_back({IRect(left, frame.y + 2, width, frame.height - 4), workout->GetSequenceID(i)});
        left += width;
    }
    // Rounding down leaves a gap at the right: the last entry closes it.
    if (!entries.empty()) {
        IRect& last = entries.back().rect;
        const s32 gap = frame.x + frame.width - (last.x + last.width);
        if (gap >= 1) {
            last.width += gap;
        }
    }
}

void TimeLine::Update(float dt) {
    if (workout == nullptr) {
        return;
    }
    blinkTimer -= dt;
    if (blinkTimer <= 0.0f) {
        blinkTimer = 2.0f;
    }
}
