#include "game/console/ForceFeedback.h"

void ForceFeedback::Init() {
    isInitialised = true;
    for (bool& enabled : isControllerEnabled) enabled = true;
}

void ForceFeedback::Exit() { isInitialised = false; }

void ForceFeedback::Update(float) {
    if (isInitialised && isDisabledUntilUpdate) {
        isDisabledUntilUpdate = false;
        EnableMasterFlag(true);
    }
}

void ForceFeedback::PlayRumble(const char*, int, bool) {}

void ForceFeedback::PlayDefaultRumble(int) {}

void ForceFeedback::ResetRumbles() {}

void ForceFeedback::DisableUntilUpdate() {
    if (!isMasterEnabled || isDisabledUntilUpdate) return;
    isMasterEnabled = false;
    isDisabledUntilUpdate = true;
}

void ForceFeedback::EnableMasterFlag(bool enable) {
    if (isDisabledUntilUpdate && enable) return;
    isMasterEnabled = enable;
}

bool ForceFeedback::IsEnabled(int controller) const {
    return controller >= 0 && controller < 4 && isControllerEnabled[controller];
}
