#pragma once
// The game's input mapper, registered with the input controller as "game".
//
// Lacks, until the input mapper work lands: the readers of the menu, debug,
// common, UI and start-up groups; every id falls to InputMapperGameBase,
// which does not handle it either.
#include "game/console/InputMapperGameBase.h"

class InputMapperGame : public InputMapperGameBase {
public:
    float ReadInput(unsigned id, int player, int param) override;
};
