/*
 * Default behaviour for mappers that only read: starting, stopping and updating do nothing.
 */
#include "base/input/InputMapper.h"

bool InputMapper::StartInput(unsigned /*id*/) { return false; }

bool InputMapper::StopInput(unsigned /*id*/) { return false; }

void InputMapper::Update(float /*dt*/) {}
