#include "game/console/InputMapperGameBase.h"

float InputMapperGameBase::ReadInput(unsigned, int, int) { return notFound; }

bool InputMapperGameBase::StartInput(unsigned) { return false; }

bool InputMapperGameBase::StopInput(unsigned) { return false; }

void InputMapperGameBase::Update(float) {}
