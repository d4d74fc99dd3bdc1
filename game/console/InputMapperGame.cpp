/*
 * Translates game-level input ids into reads of the remotes' raw buttons and Nunchuk stick. The
 * upper 16 bits of an id select a group reader, and each reader maps its ids to raw ones or
 * answers notFound. On notFound the id goes on to InputMapperGameBase, which may ask the input
 * controller again under a common id. The mapper keeps no state between calls, so an answer
 * depends only on the id, the player and the current raw input.
 */
#include "game/console/InputMapperGame.h"

#include "base/input/InputController.h"

namespace {

// The default mapper's raw remote ids: held button 0x40034100 + i and "event
// down" 0x40034120 + i, i in its button order (up down left right 1 2 plus
// minus home a b c z); the Nunchuk stick's axes.
constexpr unsigned kHeldA = 0x40034109;
constexpr unsigned kDownUp = 0x40034120;
constexpr unsigned kDownDown = 0x40034121;
constexpr unsigned kDownLeft = 0x40034122;
constexpr unsigned kDownRight = 0x40034123;
constexpr unsigned kDown1 = 0x40034124;
constexpr unsigned kDown2 = 0x40034125;
constexpr unsigned kDownPlus = 0x40034126;
constexpr unsigned kDownMinus = 0x40034127;
// The jump from 0x40034127 leaves out index 8, home; a is index 9, so 0x40034120 + 9.
constexpr unsigned kDownA = 0x40034129;
constexpr unsigned kDownB = 0x4003412A;
constexpr unsigned kDownC = 0x4003412B;
constexpr unsigned kDownZ = 0x4003412C;
constexpr unsigned kStickX = 0x40034020;
constexpr unsigned kStickY = 0x40034021;

// A stick counts as pushed beyond this, not at it.
constexpr float kStickThreshold = 0.6f;

// Raw ids are in group 0x4003, which ReadInput below has no case for, so asking the controller
// from inside a mapper call cannot loop back into these readers.
float RemoteInput(unsigned id, int player) { return InputController::Instance()->ReadInput(id, player, 0); }

float AsFlag(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

float InputMapperGame::ReadInput(unsigned id, int player, int param) {
    // Done before the dispatch, so that the group readers and the base class fallback see the same
    // player.
    if (player == -1) player = 0;
    float value = notFound;
    // For example 0x40554001 >> 16 is 0x4055, the common group; the reader then compares the whole
    // id.
    switch (id >> 16) {
        case GROUP_MENU: value = ReadMenuInput(id, player); break;
        case GROUP_DEBUG: value = ReadDebugInput(id, player); break;
        case GROUP_COMMON: value = ReadCommonInput(id); break;
        case GROUP_START_SCREEN: value = ReadStartScreenInput(id, player); break;
        case GROUP_WORKOUT_SELECTION: value = ReadWorkoutSelectionInput(id, player); break;
        case GROUP_WORKOUT: value = ReadWorkoutInput(id, player); break;
        case GROUP_RESULT: value = ReadResultInput(id, player); break;
        case GROUP_VESK: value = ReadVeskInput(id, player); break;
        case GROUP_STARTUP: value = ReadStartupInput(id); break;
        default: return notFound;
    }
    // Only notFound falls through. A reader's 0.0 is a real answer, "not pressed", and must stay
    // distinct from it.
    if (value == notFound) value = InputMapperGameBase::ReadInput(id, player, param);
    return value;
}

float InputMapperGame::ReadMenuInput(unsigned id, int player) {
    switch (id) {
        case 0x40514000: return RemoteInput(kDownA, player);
        case 0x40514001: return RemoteInput(kDownB, player);
        case 0x40514002: return RemoteInput(kDownLeft, player);
        case 0x40514003: return RemoteInput(kDownUp, player);
        case 0x40514004: return RemoteInput(kDownRight, player);
        case 0x40514005: return RemoteInput(kDownDown, player);
        default: return notFound;
    }
}

float InputMapperGame::ReadDebugInput(unsigned id, int player) {
    return id == 0x40544000 ? RemoteInput(kDown1, player) : notFound;
}

float InputMapperGame::ReadCommonInput(unsigned id) {
    switch (id) {
        case 0x40554000: return RemoteInput(kDownA, 0);
        case 0x40554001: return RemoteInput(kDownB, 0);
        // Gives the same press as 0x40554000. InputMapperGameBase redirects screen ids to both, so
        // neither can be dropped alone.
        case 0x40554002: return RemoteInput(kDownA, 0);
        case 0x40554003: return RemoteInput(kDownLeft, 0);
        case 0x40554004: return RemoteInput(kDownUp, 0);
        case 0x40554005: return RemoteInput(kDownRight, 0);
        case 0x40554006: return RemoteInput(kDownDown, 0);
        // The stick ids report a level, not an event: they stay 1 on every read while the stick is
        // held past the threshold, unlike the button presses above.
        case 0x40554007: return AsFlag(RemoteInput(kStickY, 0) > kStickThreshold);
        case 0x40554008: return AsFlag(RemoteInput(kStickY, 0) < -kStickThreshold);
        case 0x40554009: return AsFlag(RemoteInput(kStickX, 0) < -kStickThreshold);
        // The last digits count as decimal, so 0x40554010 follows 0x40554009, and 0x4055400A is
        // notFound.
        case 0x40554010: return AsFlag(RemoteInput(kStickX, 0) > kStickThreshold);
        default: return notFound;
    }
}

// These screens' ids stand for common ones: InputMapperGameBase answers them.
float InputMapperGame::ReadStartScreenInput(unsigned, int) { return notFound; }
float InputMapperGame::ReadWorkoutSelectionInput(unsigned, int) { return notFound; }
float InputMapperGame::ReadWorkoutInput(unsigned, int) { return notFound; }
float InputMapperGame::ReadResultInput(unsigned, int) { return notFound; }

float InputMapperGame::ReadVeskInput(unsigned id, int player) {
    switch (id) {
        case 0x40604000:
        case 0x40604001:
        case 0x40604003:
        // One A press answers all four ids at once, so a caller polling two of them sees both.
        case 0x40604015: return RemoteInput(kDownA, player);
        case 0x40604002: return RemoteInput(kDownB, player);
        case 0x40604004: return RemoteInput(kDown2, player);
        case 0x40604005: return RemoteInput(kDown1, player);
        case 0x40604006: return RemoteInput(kDownMinus, player);
        case 0x40604007:
        // These ids are known but have no button: 0 ends the search here, where notFound would
        // pass them on.
        case 0x40604009: return 0.0f;
        case 0x40604008: return RemoteInput(kDownPlus, player);
        case 0x40604010: return RemoteInput(kDownLeft, player);
        case 0x40604011: return RemoteInput(kDownUp, player);
        case 0x40604012: return RemoteInput(kDownRight, player);
        case 0x40604013: return RemoteInput(kDownDown, player);
        // The one held button here: it reads as on for as long as A is down, not just when it goes
        // down.
        case 0x40604016: return RemoteInput(kHeldA, player);
        default: return notFound;
    }
}

float InputMapperGame::ReadStartupInput(unsigned id) {
    if (id != 0x40614000) return notFound;
    // HOME is left out: it opens its own menu.
    static constexpr unsigned kPresses[] = {kDownA,  kDownB,  kDownUp,   kDownDown,  kDownLeft, kDownRight,
                                            kDown1, kDown2, kDownPlus, kDownMinus, kDownC,    kDownZ};
    // The first press found on any remote ends both loops; without one, all 4 x 12 raw ids are
    // read.
    for (int player = 0; player < 4; ++player) {
        for (unsigned press : kPresses) {
            if (RemoteInput(press, player) != 0.0f) return 1.0f;
        }
    }
    return 0.0f;
}
