/*
 * Writes the message to stderr, or an empty line for null, then ends the process through
 * ExitApplication.
 */
#include "base/core/FatalErrorHandlerDefault.h"

#include <cstdio>

#include "base/core/ExitApplication.h"

void FatalErrorHandlerDefault::HandleFatalError(const char* message) {
    std::fprintf(stderr, "%s\n", message != nullptr ? message : "");
    std::fflush(stderr);
    ExitApplication(ERROR_CODE_FATAL);
}
