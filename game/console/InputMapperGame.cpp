#include "game/console/InputMapperGame.h"

float InputMapperGame::ReadInput(unsigned id, int player, int param) {
    return InputMapperGameBase::ReadInput(id, player < 0 ? 0 : player, param);
}
