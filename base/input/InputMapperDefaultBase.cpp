/*
 * Names and answers the inputs that need no remote controller. The constructor records the names,
 * and ReadInput picks a reader by the high 16 bits of the id. Mouse and keyboard values are taken
 * from their singletons at the time of the call, so events are as recent as the device's last
 * Update. The system and console readers are left for a derived class to call.
 */
#include "base/input/InputMapperDefaultBase.h"

#include "base/input/InputController.h"
#include "base/input/KeyboardInput.h"
#include "base/input/MouseInput.h"

namespace {

struct BaseIdName {
    unsigned id;
    const char* name;
};

// The readers below repeat these ids as literal case labels, so both places must change together.
// The text before the slash also names the group and has to agree with the high half: each
// "mouse/" entry starts with 0x4001.
constexpr BaseIdName kBaseNames[] = {
    {0x10011001, "system/capture screenshot"},
    {0x10011002, "system/capture video"},
    {0x10011003, "system/pause"},
    {0x20011001, "console/up"},
    {0x20011002, "console/down"},
    {0x40014001, "mouse/position x"},
    {0x40014002, "mouse/position y"},
    {0x40014003, "mouse/delta x"},
    {0x40014004, "mouse/delta y"},
    {0x40014005, "mouse/buttons"},
    {0x40014006, "mouse/events up"},
    {0x40014007, "mouse/events down"},
    {0x40014008, "mouse/wheel"},
    {0x40014009, "mouse/button left"},
    {0x4001400A, "mouse/button right"},
    {0x4001400B, "mouse/button middle"},
    {0x4001400C, "mouse/event up left"},
    {0x4001400D, "mouse/event up right"},
    {0x4001400E, "mouse/event up middle"},
    {0x4001400F, "mouse/event down left"},
    {0x40014010, "mouse/event down right"},
    {0x40014011, "mouse/event down middle"},
    {0x40014012, "mouse/event double click left"},
    {0x40014013, "mouse/event double click right"},
    {0x40014014, "mouse/event double click middle"},
    {0x40024000, "keyboard/pressed"},
    {0x40024001, "keyboard/event up"},
    {0x40024002, "keyboard/event down"},
    {0x40024003, "keyboard/repeat event"},
    {0x40024004, "keyboard/last event"},
    {0x40024005, "keyboard/last unicode"},
    {0x40024006, "keyboard/sticky"},
    {0x40024007, "keyboard/click"},
    {0x40024008, "keyboard/double click"},
};

float Flag(bool on) { return on ? 1.0f : 0.0f; }

float BaseBit(u32 mask, unsigned bit) { return Flag(((mask >> bit) & 1u) != 0); }

}  // namespace

InputMapperDefaultBase::InputMapperDefaultBase() {
    InputController* controller = InputController::Instance();
    for (const BaseIdName& entry : kBaseNames) {
        controller->SetInputId(entry.name, entry.id);
    }
}

float InputMapperDefaultBase::ReadInput(unsigned id, int /*player*/, int param) {
    switch (id >> 16) {
        case GROUP_MOUSE:
            return ReadInputMouse(id);
        case GROUP_KEYBOARD:
            return ReadInputKeyboard(id, param);
        // Lets the controller go on to the next mapper; system and console ids end up here too
        // when this version is called directly.
        default:
            return NOT_HANDLED;
    }
}

float InputMapperDefaultBase::ReadInputSystem(unsigned id) {
    switch (id) {
        case 0x10011001:
        case 0x10011002:
        case 0x10011003:
            // A constant 0 still counts as served, unlike NOT_HANDLED, so the controller stops
            // here instead of asking a mapper of lower priority.
            return 0.0f;
        default:
            return NOT_HANDLED;
    }
}

float InputMapperDefaultBase::ReadInputConsole(unsigned id) {
    switch (id) {
        case 0x20011001:
        case 0x20011002:
            return 0.0f;
        default:
            return NOT_HANDLED;
    }
}

float InputMapperDefaultBase::ReadInputMouse(unsigned id) {
    const MouseInput::Mouse& m = MouseInput::Instance()->Current();
    // Edges are the bits that differ between the last two Updates. With previous 0b01 and now
    // 0b10, up is 0b01 (left released) and down is 0b10 (right pressed). Repeated reads before the
    // next Update see the same edges.
    const u32 up = m.previousButtons & ~m.buttons;
    const u32 down = m.buttons & ~m.previousButtons;
    switch (id) {
        case 0x40014001: return float(m.x);
        case 0x40014002: return float(m.y);
        case 0x40014003: return float(m.deltaX);
        case 0x40014004: return float(m.deltaY);
        case 0x40014005: return float(m.buttons);
        case 0x40014006: return float(up);
        case 0x40014007: return float(down);
        case 0x40014008: return float(m.wheel);
        case 0x40014009: return BaseBit(m.buttons, 0);
        case 0x4001400A: return BaseBit(m.buttons, 1);
        case 0x4001400B: return BaseBit(m.buttons, 2);
        case 0x4001400C: return BaseBit(up, 0);
        case 0x4001400D: return BaseBit(up, 1);
        case 0x4001400E: return BaseBit(up, 2);
        case 0x4001400F: return BaseBit(down, 0);
        case 0x40014010: return BaseBit(down, 1);
        case 0x40014011: return BaseBit(down, 2);
        case 0x40014012: return BaseBit(m.doubleClicks, 0);
        case 0x40014013: return BaseBit(m.doubleClicks, 1);
        case 0x40014014: return BaseBit(m.doubleClicks, 2);
        default: return NOT_HANDLED;
    }
}

float InputMapperDefaultBase::ReadInputKeyboard(unsigned id, int key) {
    const KeyboardInput* k = KeyboardInput::Instance();
    switch (id) {
        case 0x40024000: return Flag(k->IsPressed(key));
        case 0x40024001: return Flag(k->IsUpEvent(key));
        case 0x40024002: return Flag(k->IsDownEvent(key));
        // The press itself counts too, so a caller gets one pulse at once and then the
        // auto-repeats.
        case 0x40024003: return Flag(k->IsDownEvent(key) || k->IsRepeatEvent(key));
        // This id and the next ignore the key code. It reads 0 when the last Update saw no
        // release.
        case 0x40024004: return float(k->GetLastEvent());
        case 0x40024005: return float(k->GetLastUnicode());
        // On while held, and also after a short tap until another tap toggles it off.
        case 0x40024006: return Flag(k->IsPressed(key) || k->IsSticky(key));
        case 0x40024007: return Flag(k->IsClickEvent(key));
        case 0x40024008: return Flag(k->IsDoubleClickEvent(key));
        default: return NOT_HANDLED;
    }
}
