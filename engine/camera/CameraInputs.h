#pragma once
// The engine's debug camera inputs, read for any player.
#include "base/input/InputController.h"
#include "engine/input/InputMapperHalcyrumBase.h"

namespace CameraInputs {

inline float Read(unsigned id) { return InputController::Instance()->ReadInput(id, -1, 0); }

}  // namespace CameraInputs
