#include "base/input/FailSafeInput.h"

#include "platform/host/HostWindow.h"

KPADStatus FailSafeInput::padStatus = {};

// Error screens loop on this read alone: it also pumps the host window, so
// the window keeps its picture and sees the player close it.
void FailSafeInput::Update() {
    HostPumpEvents();
    KPADRead(0, &padStatus, 1);
}

bool FailSafeInput::IsPressed(int mask) { return (padStatus.hold & u32(mask)) != 0; }
