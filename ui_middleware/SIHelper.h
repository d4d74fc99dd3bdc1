#pragma once
// Conversions between the core's descriptions and the middleware's.
#include "platform/swf/FI.h"
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/GradientInfo.h"
#include "ui_middleware/Renderer.h"

namespace vesk {

class SIHelper {
public:
    // The event the core runs script in, as the game's bridge sees it. A null
    // event gives an all-zero description.
    static void FillEventInfo(ActionScriptBridge::EventInfo& info, const FI_PlayerEventInfo* event);
    // 0 and 1 unchanged, any other value 2.
    static Renderer::AddressingMode ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode mode);

    // Gradients, both ways: the count, the first min(count, 16) ratios and
    // colours, and the mode when it is 0, 1 or 2 (another mode leaves the
    // target's mode as it was).
    static void ConvertFI_GradientDescriptorToVeskGradientInfo(const FI_GradientDescriptor& descriptor,
                                                               GradientInfo& info);
    static void ConvertVeskGradientInfoToFI_GradientDescriptor(const GradientInfo& info,
                                                               FI_GradientDescriptor& descriptor);
};

}  // namespace vesk
