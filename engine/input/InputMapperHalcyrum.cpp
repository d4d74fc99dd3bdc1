/*
 * Answers an action id by reading the input controller again: ReadInput settles the player and the
 * group, ReadHandlerInput samples the two modifier buttons and picks one case, and the helpers
 * reduce raw button values to -1, 0 or 1. Nothing is kept between calls, so an answer depends only
 * on the raw values at that moment.
 */
#include "engine/input/InputMapperHalcyrum.h"

#include "base/input/InputController.h"

namespace {

// The default mapper's raw ids of the remote controller.
constexpr unsigned kStickX = 0x40034020;
constexpr unsigned kStickY = 0x40034021;
constexpr unsigned kButtonUp = 0x40034100;
constexpr unsigned kButtonDown = 0x40034101;
constexpr unsigned kButtonLeft = 0x40034102;
constexpr unsigned kButtonRight = 0x40034103;
constexpr unsigned kButtonA = 0x40034109;
constexpr unsigned kButtonB = 0x4003410A;
constexpr unsigned kButtonC = 0x4003410B;
constexpr unsigned kButtonZ = 0x4003410C;
constexpr unsigned kEventDownZ = 0x4003412C;
constexpr unsigned kEventDownA = 0x40034129;
constexpr unsigned kEventDownB = 0x4003412A;
constexpr unsigned kEventDown1 = 0x40034124;
constexpr unsigned kEventDown2 = 0x40034125;
constexpr unsigned kEventDownPlus = 0x40034126;
constexpr unsigned kEventDownMinus = 0x40034127;
constexpr unsigned kEventDownHome = 0x40034128;

float Raw(unsigned id, int player) { return InputController::Instance()->ReadInput(id, player, 0); }

// -1 for the first button, +1 for the second, 0 for neither: the first wins.
float Axis(unsigned negative, unsigned positive, int player) {
    if (Raw(negative, player) != 0.0f) {
        return -1.0f;
    }
    if (Raw(positive, player) != 0.0f) {
        return 1.0f;
    }
    return 0.0f;
}

// Gives exactly 1 or 0 whatever the raw size: 0.5 with Z held becomes 1. Without Z the button is
// not read.
float PanelAction(bool zHeld, unsigned button, int player) {
    return zHeld && Raw(button, player) > 0.0f ? 1.0f : 0.0f;
}

}  // namespace

float InputMapperHalcyrum::ReadInput(unsigned id, int player, int /*param*/) {
    // Replaced before any raw read, so the modifiers and the button they qualify come from the
    // same remote.
    if (player == -1) {
        player = 0;
    }
    // The upper 16 bits are the group: 0x40104002 gives 0x4010 and passes. A raw id such as
    // 0x40034020 gives 0x4003 and is declined, so a raw read that reaches this mapper cannot
    // recurse.
    if ((id >> 16) != GROUP_HALCYRUM) {
        return NOT_HANDLED;
    }
    return ReadHandlerInput(id, player);
}

float InputMapperHalcyrum::ReadHandlerInput(unsigned id, int player) const {
    const bool z = Raw(kButtonZ, player) != 0.0f;
    const bool c = Raw(kButtonC, player) != 0.0f;
    switch (id) {
        case CAMERA_ROTATE_X: return Raw(kStickX, player);
        case CAMERA_ROTATE_Y: return -Raw(kStickY, player);
        // Either modifier silences moving, so a direction held with Z strafes without also moving.
        case CAMERA_MOVE_X: return z || c ? 0.0f : Axis(kButtonLeft, kButtonRight, player);
        case CAMERA_MOVE_Y: return z || c ? 0.0f : Axis(kButtonUp, kButtonDown, player);
        case CAMERA_STRAFE_X: return z ? Axis(kButtonLeft, kButtonRight, player) : 0.0f;
        case CAMERA_STRAFE_Y: return z ? Axis(kButtonUp, kButtonDown, player) : 0.0f;
        // Axis gives -1 for up, so the sign is turned: C with up yields 1, C with down -1. With Z
        // held as well, up also yields -1 for CAMERA_STRAFE_Y.
        case CAMERA_MOVE_SPEED: return c ? -Axis(kButtonUp, kButtonDown, player) : 0.0f;
        case OUTPUT_PANEL_SHOW: return PanelAction(z, kButtonA, player);
        case OUTPUT_PANEL_HIDE: return PanelAction(z, kButtonB, player);
        // Z with left answers 1 here and -1 for CAMERA_STRAFE_X; neither id suppresses the other.
        case OUTPUT_PANEL_PREVIOUS: return PanelAction(z, kButtonLeft, player);
        case OUTPUT_PANEL_NEXT: return PanelAction(z, kButtonRight, player);
        // The memory browser's navigation.
        case 0x40104024: return Raw(kEventDownMinus, player);
        case 0x40104025: return Raw(kEventDownB, player);
        // Z and C are not consulted, so left counts here even while it strafes.
        case 0x40104026: return Raw(kButtonLeft, player);
        case 0x40104027: return Raw(kButtonRight, player);
        case 0x40104028: return Raw(kButtonUp, player);
        case 0x40104029: return Raw(kButtonDown, player);
        case 0x40104030: return Raw(kEventDownA, player);
        case 0x40104031: return Raw(kEventDown1, player);
        case 0x40104032: return Raw(kEventDownPlus, player);
        // A second navigation set.
        case 0x40104033: return Raw(kEventDownB, player);
        case 0x40104034: return Raw(kButtonLeft, player);
        case 0x40104035: return Raw(kButtonRight, player);
        case 0x40104036: return Raw(kButtonUp, player);
        case 0x40104037: return Raw(kButtonDown, player);
        case 0x40104038: return Raw(kEventDownPlus, player);
        case 0x40104039: return Raw(kEventDownMinus, player);
        case 0x40104040: return Raw(kEventDown1, player);
        case 0x40104041: return Raw(kEventDown2, player);
        case 0x40104042: return Raw(kEventDownHome, player);
        case 0x40104043: return Raw(kEventDownZ, player);
        default: return NOT_HANDLED;
    }
}
