#include "base/core/FatalErrorHandlerDefault.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "base/core/ExitApplication.h"

void FatalErrorHandlerDefault::HandleFatalError(const char* message) {
    std::fprintf(stderr, "%s\n", message != nullptr ? message : "");
    std::fflush(stderr);
    bool mainThread = syscall(SYS_gettid) == getpid();
    if (mainThread) ExitApplication(ERROR_CODE_FATAL);
    QuickExitApplication(ERROR_CODE_FATAL);
}
