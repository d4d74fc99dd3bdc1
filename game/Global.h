#pragma once
// The program's region and title moved to game/system (below profile/, which
// reads the region); this path stays for the files that still include it.
#include "game/system/Global.h"
