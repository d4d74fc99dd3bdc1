/*
 * Turns the core's event description and addressing mode into the plain values used by the game's
 * bridge and the renderer, with one catch-all result for codes it does not list.
 */
#include "ui_middleware/SIHelper.h"

namespace vesk {

void SIHelper::FillEventInfo(ActionScriptBridge::EventInfo& info, const FI_PlayerEventInfo* event) {
    info = ActionScriptBridge::EventInfo{};
    if (event == nullptr) return;
    info.word = event->word;
    switch (event->code) {
        case 16: info.kind = 0; break;
        case 17: info.kind = 1; break;
        case 32: info.kind = 2; break;
        case 33: info.kind = 3; break;
        case 34: info.kind = 4; break;
        case 35: info.kind = 5; break;
        case 64: info.kind = 6; break;
        default: info.kind = 7; break;
    }
    // Kind and word are already set, so an event without a key keeps them and leaves the key
    // fields zero.
    if (event->key == nullptr) return;
    // A character takes precedence: keyCode becomes 256 and the key's own code is not passed on.
    if (event->key->character != nullptr) {
        info.keyCode = 256;
        info.character = *event->key->character;
    } else {
        info.keyCode = event->key->code;
    }
}

Renderer::AddressingMode SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode mode) {
    switch (int(mode)) {
        case 0: return Renderer::kAddress0;
        case 1: return Renderer::kAddress1;
        default: return Renderer::kAddress2;
    }
}

}  // namespace vesk
