#include "base/core/ExitApplication.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void ExitApplication(ErrorCode code) { std::exit(int(code)); }

void QuickExitApplication(ErrorCode code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(int(code));
}
