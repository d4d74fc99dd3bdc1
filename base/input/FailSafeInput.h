#pragma once
// A minimal reader of remote 0 for the error screens; independent of the
// input controller and its devices.
#include "platform/wpad/KPAD.h"

class FailSafeInput {
public:
    // Pumps the host window, then one KPAD reading of channel 0 (the last one
    // is kept when none comes).
    static void Update();
    static bool IsPressed(int mask);  // any bit of mask held

    static KPADStatus padStatus;
};
