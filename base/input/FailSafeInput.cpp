#include "base/input/FailSafeInput.h"

KPADStatus FailSafeInput::padStatus = {};

void FailSafeInput::Update() { KPADRead(0, &padStatus, 1); }

bool FailSafeInput::IsPressed(int mask) { return (padStatus.hold & u32(mask)) != 0; }
