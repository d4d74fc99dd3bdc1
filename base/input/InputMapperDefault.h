#pragma once
// The console's default mapper, registered as "default": the base mapper's
// groups plus the remote controllers ("gamepad/...", group 0x4003).
// player selects the remote (-1 means 0; outside 0..3 reads as no controller).
#include "base/input/InputMapperDefaultBase.h"

class InputMapperDefault : public InputMapperDefaultBase {
public:
    static constexpr int BUTTONS = 13;
    struct ButtonInfo {
        const char* name;
        unsigned bit;  // KPAD button bit
    };
    // Button i of the ids 0x40034100 + i, 0x40034110 + i, 0x40034120 + i.
    static const ButtonInfo buttons[BUTTONS];

    // Names the gamepad ids (buttons, then up events, then down events).
    InputMapperDefault();

    float ReadInput(unsigned id, int player, int param) override;

protected:
    float ReadInputGamepad(unsigned id, int player, int param);
};
