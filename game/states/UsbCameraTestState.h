#pragma once
// Stand-in for the "UsbCameraTestState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class UsbCameraTestState : public StandInState {
public:
    const char* GetName() const override { return "UsbCameraTestState"; }
};
