#pragma once
// The game's input mapper, registered with the input controller as "game":
// the game-level ids (groups 0x4051..0x4061, inputs from 0x4000) answered from
// the remotes' raw inputs, which it asks the input controller for. An id it
// does not know is InputMapper::notFound, so the controller asks the next
// mapper. A player of -1 is player 0.
#include "game/console/InputMapperGameBase.h"

class InputMapperGame : public InputMapperGameBase {
public:
    static constexpr unsigned GROUP_MENU = 0x4051;
    static constexpr unsigned GROUP_DEBUG = 0x4054;
    static constexpr unsigned GROUP_COMMON = 0x4055;
    static constexpr unsigned GROUP_START_SCREEN = 0x4056;
    static constexpr unsigned GROUP_WORKOUT_SELECTION = 0x4057;
    static constexpr unsigned GROUP_WORKOUT = 0x4058;
    static constexpr unsigned GROUP_RESULT = 0x4059;
    static constexpr unsigned GROUP_VESK = 0x4060;
    static constexpr unsigned GROUP_STARTUP = 0x4061;

    float ReadInput(unsigned id, int player, int param) override;

protected:
    float ReadMenuInput(unsigned id, int player);
    float ReadDebugInput(unsigned id, int player);
    // Controller 0 whatever the player.
    float ReadCommonInput(unsigned id);
    float ReadStartScreenInput(unsigned id, int player);
    float ReadWorkoutSelectionInput(unsigned id, int player);
    float ReadWorkoutInput(unsigned id, int player);
    float ReadResultInput(unsigned id, int player);
    float ReadVeskInput(unsigned id, int player);
    // Any of the four remotes.
    float ReadStartupInput(unsigned id);
};
