/*
 * Derives key events from the states that SetKey leaves in current. Each Update compares them with
 * the previous states, first setting the edge, repeat and sticky flags, then feeding the edges to
 * the click timers. Event flags last until the next Update, and a press and release between two
 * Updates leaves no event.
 */
#include "base/input/KeyboardInput.h"

namespace {
constexpr float kTapTime = 0.25f;
constexpr float kClickTime = 0.1f;
}  // namespace

KeyboardInput::KeyboardInput() = default;

KeyboardInput::~KeyboardInput() = default;

void KeyboardInput::SetKey(int key, bool down) {
    if (Valid(key)) {
        current[key] = down;
    }
}

void KeyboardInput::Update(float dt) {
    const float interval = 1.0f / repeatRate;
    lastEvent = 0;
    for (int k = 0; k < KEYS; ++k) {
        downEvent[k] = false;
        upEvent[k] = false;
        repeatEvent[k] = false;
        if (current[k] && !previous[k]) {
            downEvent[k] = true;
            // With the defaults this is -0.3 + 0.067 = -0.233, so the timer passes interval once
            // the key has been held for 0.3 s.
            repeatTimer[k] = -repeatDelay + interval;
            holdTime[k] = 0.0f;
        } else if (current[k] && previous[k]) {
            repeatTimer[k] += dt;
            holdTime[k] += dt;
            // A long dt may span several intervals; they merge into one event, and the remainder
            // carries over.
            while (repeatTimer[k] > interval) {
                repeatEvent[k] = true;
                repeatTimer[k] -= interval;
            }
        } else if (previous[k] && !current[k]) {
            upEvent[k] = true;
            lastEvent = k;  // ascending: the highest code wins
            if (holdTime[k] < kTapTime) {
                sticky[k] = !sticky[k];
            }
        }
    }
    for (int k = 0; k < KEYS; ++k) {
        clickEvent[k] = false;
        doubleClickEvent[k] = false;
        if (upEvent[k]) {
            // clickTimer is 0 when idle, positive while a second press is awaited, and -1 after a
            // double click, so that the release ending it starts no new click.
            clickTimer[k] = clickTimer[k] >= 0.0f ? kClickTime : 0.0f;
        } else if (downEvent[k] && clickTimer[k] > 0.0f) {
            doubleClickEvent[k] = true;
            clickTimer[k] = -1.0f;
        } else if (clickTimer[k] > 0.0f) {
            clickTimer[k] -= dt;
            if (clickTimer[k] <= 0.0f) {
                clickEvent[k] = true;
                clickTimer[k] = 0.0f;
            }
        }
        previous[k] = current[k];
    }
}

bool KeyboardInput::IsPressed(int key) const { return Valid(key) && current[key]; }

bool KeyboardInput::IsDownEvent(int key) const { return Valid(key) && downEvent[key]; }

bool KeyboardInput::IsUpEvent(int key) const { return Valid(key) && upEvent[key]; }

bool KeyboardInput::IsRepeatEvent(int key) const { return Valid(key) && repeatEvent[key]; }

bool KeyboardInput::IsSticky(int key) const { return Valid(key) && sticky[key]; }

bool KeyboardInput::IsClickEvent(int key) const { return Valid(key) && clickEvent[key]; }

bool KeyboardInput::IsDoubleClickEvent(int key) const { return Valid(key) && doubleClickEvent[key]; }
