/*
 * Reports a switch as off without looking at its name.
 */
#include "base/core/Cheats.h"

bool Cheats::IsEnabled(const char*) const { return false; }
