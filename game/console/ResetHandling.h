#pragma once
// Lives in the services library below profile/ now; this name stays for
// callers that still include it.
#include "game/services/ResetHandling.h"
