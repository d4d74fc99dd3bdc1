#pragma once
// The workout's time-line bar: one entry per sequence, as wide as its share
// of the workout, in a frame 30 pixels high and 80 % of the screen wide,
// centred, its lower edge 38 pixels above the bottom. Draws nothing yet.
#include <vector>

#include "base/core/String.h"
#include "base/math/IRect.h"

class Workout;

class TimeLine {
public:
    struct Entry {
        IRect rect;
        String sequenceID;
    };

    TimeLine() = default;
    ~TimeLine() = default;

    // Lays the entries out over the back buffer; a null workout, one without
    // definition or one of no length (<= 0) leaves no entries.
    void BindWorkout(Workout* workout);
    void Update(float dt);
    void Render2d() const {}
    void Render3d() const {}

    const IRect& GetFrame() const { return frame; }
    const std::vector<Entry>& GetEntries() const { return entries; }
    float GetPixelsPerSecond() const { return pixelsPerSecond; }
    float GetBlinkTimer() const { return blinkTimer; }
    bool IsVisible() const { return visible; }

private:
    Workout* workout = nullptr;  // not owned
    bool visible = true;
    float pixelsPerSecond = 1.0f;
    IRect frame;
    std::vector<Entry> entries;
    float blinkTimer = 0.0f;
};
