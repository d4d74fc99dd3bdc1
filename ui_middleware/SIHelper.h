#pragma once
// Conversions between the core's descriptions and the middleware's.
#include "platform/swf/FI.h"
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/Renderer.h"

namespace vesk {

class SIHelper {
public:
    // The event the core runs script in, as the game's bridge sees it. A null
    // event gives an all-zero description.
    static void FillEventInfo(ActionScriptBridge::EventInfo& info, const FI_PlayerEventInfo* event);
    // 0 and 1 unchanged, any other value 2.
    static Renderer::AddressingMode ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode mode);
};

}  // namespace vesk
