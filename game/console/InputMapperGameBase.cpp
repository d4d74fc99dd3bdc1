/*
 * Redirects four screen ids to common ones and asks the input controller again, leaving the other
 * calls empty.
 */
#include "game/console/InputMapperGameBase.h"

#include "base/input/InputController.h"

float InputMapperGameBase::ReadInput(unsigned id, int player, int param) {
    unsigned common = 0;
    switch (id) {
        case 0x40564000:
        case 0x40584000: common = 0x40554000; break;  // confirm
        case 0x40574000: common = 0x40554002; break;  // confirm (second id)
        case 0x40594000: common = 0x40554001; break;  // back
        default: return notFound;
    }
    // The player is passed on, but InputMapperGame reads common ids from controller 0.
    return InputController::Instance()->ReadInput(common, player, param);
}

bool InputMapperGameBase::StartInput(unsigned) { return false; }

bool InputMapperGameBase::StopInput(unsigned) { return false; }

void InputMapperGameBase::Update(float) {}
