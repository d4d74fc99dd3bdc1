#pragma once
// The device-independent part of the default mapper: the raw inputs of the
// system, console, mouse and keyboard groups. The mouse ids read the current
// mouse; the keyboard ids take the key code in param and ignore player.
#include "base/input/InputMapper.h"

class InputMapperDefaultBase : public InputMapper {
public:
    // Input groups (id >> 16).
    static constexpr unsigned GROUP_SYSTEM = 0x1001;
    static constexpr unsigned GROUP_CONSOLE = 0x2001;
    static constexpr unsigned GROUP_MOUSE = 0x4001;
    static constexpr unsigned GROUP_KEYBOARD = 0x4002;
    static constexpr unsigned GROUP_GAMEPAD = 0x4003;

    // Names the system, console, mouse and keyboard ids in the controller
    // (which is created when it does not exist yet).
    InputMapperDefaultBase();

    // Mouse and keyboard ids; NOT_HANDLED for everything else.
    float ReadInput(unsigned id, int player, int param) override;

protected:
    float ReadInputSystem(unsigned id);
    float ReadInputConsole(unsigned id);
    float ReadInputMouse(unsigned id);
    float ReadInputKeyboard(unsigned id, int key);
};
