#pragma once
// The middleware's key codes (ActionScript key codes) to the game's UI input ids.
#include "platform/os/OSTypes.h"
#include "ui_middleware/Player.h"

namespace CVesk {

class CInputMapper {
public:
    // 0 for a code without an entry.
    static u32 GetInputId(vesk::Player::KeyCode code);
};

}  // namespace CVesk
