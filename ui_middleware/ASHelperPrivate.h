#pragma once
// The port's way to wrap core values and objects as handles of a player.
#include "ui_middleware/ASArray.h"

namespace vesk {

class ASHelperPrivate {
public:
    // A value holding a copy of the holder's value.
    static ASValue CreateASValue(ASValuePrivate* holder, Player* player) { return ASValue(holder, player); }
    // Handles wrapping the object (one more core reference).
    static ASObject CreateASObject(Player* player, void* object) { return ASObject(player, object); }
    static ASArray CreateASArray(Player* player, void* object) { return ASArray(player, object); }
};

}  // namespace vesk
