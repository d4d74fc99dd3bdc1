#include "game/states/UsbCameraTestState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, UsbCameraTestState)
