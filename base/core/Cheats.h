#pragma once
// The registry of developer switches. This build holds none: every switch
// asked for reads "no", so nothing a switch guards ever runs by default.
#include "base/core/Singleton.h"

class Cheats : public Singleton<Cheats, 4> {
public:
    // Whether the named switch is on; always false here.
    bool IsEnabled(const char* name) const;
};
