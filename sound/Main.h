#pragma once
// The sound facade under its older include name.
#include "sound/CSound_Main.h"
