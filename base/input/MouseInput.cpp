/*
 * Moves the fed state of the selected mouse into its current state on each Update; what is fed to
 * another mouse waits until that one is selected.
 */
#include "base/input/MouseInput.h"

MouseInput::MouseInput() = default;

MouseInput::~MouseInput() = default;

void MouseInput::SetIncoming(int index, s32 x, s32 y, u32 buttons, s32 wheel, u32 doubleClicks) {
    if (index < 0 || index >= MICE) {
        return;
    }
    Mouse& m = mice[index];
    m.incomingX = x;
    m.incomingY = y;
    m.incomingButtons = buttons;
    m.incomingWheel = wheel;
    m.incomingDoubleClicks = doubleClicks;
}

void MouseInput::SetCurrentMouse(int index) {
    if (index >= 0 && index < MICE) {
        currentMouse = index;
    }
}

void MouseInput::Update(float /*dt*/) {
    Mouse& m = mice[currentMouse];
    // Read before previousX is overwritten: the first Update has no earlier position, so feeding x
    // 100 and then 130 gives deltas 0 and 30.
    bool first = m.previousX == -1;
    m.previousX = m.x;
    m.previousY = m.y;
    m.previousButtons = m.buttons;
    m.buttons = m.incomingButtons;
    m.x = m.incomingX;
    m.y = m.incomingY;
    m.wheel = m.incomingWheel;
    m.doubleClicks = m.incomingDoubleClicks;
    // Cleared so that one feed counts once; position and buttons persist.
    m.incomingWheel = 0;
    m.incomingDoubleClicks = 0;
    if (first) {
        m.deltaX = 0;
        m.deltaY = 0;
    } else {
        m.deltaX = m.x - m.previousX;
        m.deltaY = m.y - m.previousY;
    }
}
