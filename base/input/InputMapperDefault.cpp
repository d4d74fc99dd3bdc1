/*
 * Turns gamepad ids into readings of the remote controllers, on top of the mouse and keyboard ids
 * the base class serves. Construction records a name for each gamepad id in the controller;
 * ReadInput then routes by the high 16 bits and ReadInputGamepad decodes the rest. The button
 * table drives both halves, so a row fixes a button's name, its three ids and the bit tested. No
 * reading is stored here: each call asks GamepadInputWii afresh.
 */
#include "base/input/InputMapperDefault.h"

#include "base/core/String.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"

// Row order is part of the id scheme: row i answers kButton + i, kEventUp + i and kEventDown + i.
// Moving a row changes what existing ids read.
const InputMapperDefault::ButtonInfo InputMapperDefault::buttons[BUTTONS] = {
    {"up", 3},   {"down", 2}, {"left", 0},  {"right", 1}, {"1", 9}, {"2", 8}, {"plus", 4},
    {"minus", 12}, {"home", 15}, {"a", 11}, {"b", 10},    {"c", 14}, {"z", 13},
};

namespace {

constexpr unsigned kButtons = 0x40034000;
constexpr unsigned kEventsUp = 0x40034001;
constexpr unsigned kEventsDown = 0x40034002;
constexpr unsigned kStickX = 0x40034020;
constexpr unsigned kStickY = 0x40034021;
constexpr unsigned kAccX = 0x40034030;
constexpr unsigned kAccY = 0x40034031;
constexpr unsigned kAccZ = 0x40034032;
// This, kEventUp and kEventDown each start a run of BUTTONS ids. With 13 rows the down events end
// at 0x4003412C, so one more row still fits; a fifteenth would take 0x4003412E from aim x, because
// the ranges are tested before the switch.
constexpr unsigned kButton = 0x40034100;
constexpr unsigned kEventUp = 0x40034110;
constexpr unsigned kEventDown = 0x40034120;
constexpr unsigned kAimX = 0x4003412E;
constexpr unsigned kAimY = 0x4003412F;
constexpr unsigned kAimDeltaX = 0x40034130;
constexpr unsigned kAimDeltaY = 0x40034131;

struct IdName {
    unsigned id;
    const char* name;
};

constexpr IdName kNames[] = {
    {kButtons, "gamepad/buttons"},         {kEventsUp, "gamepad/events up"},
    {kEventsDown, "gamepad/events down"},  {kStickX, "gamepad/stick x"},
    {kStickY, "gamepad/stick y"},          {kAccX, "gamepad/acceleration x"},
    {kAccY, "gamepad/acceleration y"},     {kAccZ, "gamepad/acceleration z"},
};

constexpr IdName kAimNames[] = {
    {kAimX, "gamepad/aim x"},
    {kAimY, "gamepad/aim y"},
    {kAimDeltaX, "gamepad/aim delta x"},
    {kAimDeltaY, "gamepad/aim delta y"},
};

float Bit(u32 mask, unsigned bit) { return ((mask >> bit) & 1u) != 0 ? 1.0f : 0.0f; }

}  // namespace

InputMapperDefault::InputMapperDefault() {
    InputController* controller = InputController::Instance();
    for (const IdName& entry : kNames) {
        controller->SetInputId(entry.name, entry.id);
    }
    for (int i = 0; i < BUTTONS; ++i) {
        // The formatted String is a temporary that lives until the end of this statement, so its
        // characters stay valid for the call.
        controller->SetInputId(String::Create("gamepad/button %s", buttons[i].name).c_str(), kButton + i);
    }
    for (int i = 0; i < BUTTONS; ++i) {
        controller->SetInputId(String::Create("gamepad/event up %s", buttons[i].name).c_str(), kEventUp + i);
    }
    for (int i = 0; i < BUTTONS; ++i) {
        controller->SetInputId(String::Create("gamepad/event down %s", buttons[i].name).c_str(),
                               kEventDown + i);
    }
    for (const IdName& entry : kAimNames) {
        controller->SetInputId(entry.name, entry.id);
    }
}

float InputMapperDefault::ReadInput(unsigned id, int player, int param) {
    if (player == -1) {
        player = 0;
    }
    switch (id >> 16) {
        // The base ReadInput does not route the system and console groups, so they are dispatched
        // from here.
        case GROUP_SYSTEM:
            return ReadInputSystem(id);
        case GROUP_CONSOLE:
            return ReadInputConsole(id);
        case GROUP_GAMEPAD:
            return ReadInputGamepad(id, player, param);
        default:
            return InputMapperDefaultBase::ReadInput(id, player, param);
    }
}

float InputMapperDefault::ReadInputGamepad(unsigned id, int player, int /*param*/) {
    // A player outside 0..3 becomes an out-of-range channel: the device reads
    // it as "no controller".
    const unsigned ch = player >= 0 && player < GamepadInputWii::CHANNELS ? unsigned(player) : ~0u;
    const GamepadInputWii* pad = GamepadInputWii::Instance();
    if (id >= kButton && id < kButton + BUTTONS) {
        return Bit(pad->GetButtons(ch), buttons[id - kButton].bit);
    }
    // Example: 0x40034112 gives row 2, "left", so bit 0 of the up events is returned as 1 or 0.
    if (id >= kEventUp && id < kEventUp + BUTTONS) {
        return Bit(pad->GetButtonUpEvents(ch), buttons[id - kEventUp].bit);
    }
    if (id >= kEventDown && id < kEventDown + BUTTONS) {
        return Bit(pad->GetButtonDownEvents(ch), buttons[id - kEventDown].bit);
    }
    switch (id) {
        // The whole mask as a number; a float holds integers exactly up to 2^24, well above the
        // highest table bit, 15.
        case kButtons: return float(pad->GetButtons(ch));
        case kEventsUp: return float(pad->GetButtonUpEvents(ch));
        case kEventsDown: return float(pad->GetButtonDownEvents(ch));
        case kStickX: return pad->GetStickX(ch);
        case kStickY: return pad->GetStickY(ch);
        case kAccX: return pad->GetAccelerationX(ch);
        case kAccY: return pad->GetAccelerationY(ch);
        case kAccZ: return pad->GetAccelerationZ(ch);
        case kAimX: return pad->GetAimPositionX(ch);
        case kAimY: return pad->GetAimPositionY(ch);
        case kAimDeltaX: return pad->GetAimDeltaX(ch);
        case kAimDeltaY: return pad->GetAimDeltaY(ch);
        default: return NOT_HANDLED;
    }
}
