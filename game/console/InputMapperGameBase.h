#pragma once
// The screens' own ids that stand for a common one (start screen, workout
// selection, workout, result: 0x4056..0x4059), asked again through the input
// controller as the common id, with the same player.
#include "base/input/InputMapper.h"

class InputMapperGameBase : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int param) override;
    bool StartInput(unsigned id) override;  // false
    bool StopInput(unsigned id) override;   // false
    void Update(float dt) override;         // nothing
};
