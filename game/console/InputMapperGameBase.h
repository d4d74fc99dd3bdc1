#pragma once
// The game's input ids (groups 0x4051..0x4061) answered from the remotes'
// raw inputs.
//
// Lacks, until the input mapper work lands: every answer. Each id is not
// handled here, so the input controller asks the next mapper.
#include "base/input/InputMapper.h"

class InputMapperGameBase : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int param) override;
    bool StartInput(unsigned id) override;
    bool StopInput(unsigned id) override;
    void Update(float dt) override;
};
