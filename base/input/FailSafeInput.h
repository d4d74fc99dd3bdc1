#pragma once
// A minimal reader of remote 0 for the error screens; independent of the
// input controller and its devices.
#include "platform/wpad/KPAD.h"

class FailSafeInput {
public:
    static void Update();  // one KPAD reading of channel 0; kept when none comes
    static bool IsPressed(int mask);  // any bit of mask held

    static KPADStatus padStatus;
};
