#include "game/console/InputMapperGameBase.h"

float InputMapperGameBase::ReadInput(unsigned, int, int) { return NOT_HANDLED; }

bool InputMapperGameBase::StartInput(unsigned) { return false; }

bool InputMapperGameBase::StopInput(unsigned) { return false; }

void InputMapperGameBase::Update(float) {}
