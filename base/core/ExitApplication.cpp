#include "base/core/ExitApplication.h"

#include <unistd.h>

#include <cstdio>

void ExitApplication(ErrorCode code) {
    // Other threads (the Loader, the sound worker, the streamers) may still
    // run: no exit-time destructor may pull their objects from under them.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(int(code));
}

void QuickExitApplication(ErrorCode code) { ExitApplication(code); }
