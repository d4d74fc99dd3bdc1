/*
 * Formats a fatal message into a stack buffer and passes it to the handler held in one
 * process-wide pointer. That pointer starts at the default handler and is exchanged and read
 * atomically.
 */
#include "base/core/FatalError.h"

#include <atomic>
#include <cstdarg>

#include "base/core/FatalErrorHandlerDefault.h"
#include "base/core/Sprintf.h"

FatalError::Handler FatalError::fatalErrorHandler = &FatalErrorHandlerDefault::HandleFatalError;

FatalError::Handler FatalError::SetFatalErrorHandler(Handler handler) {
    // Read from any thread that fails: the exchange is atomic.
    return __atomic_exchange_n(&fatalErrorHandler, handler, __ATOMIC_ACQ_REL);
}

void FatalError(const char* format, ...) {
    char message[8192];
    va_list args;
    va_start(args, format);
    xvsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // Loaded once into a local, so another thread installing null cannot slip in between the test
    // and the call.
    FatalError::Handler handler = __atomic_load_n(&FatalError::fatalErrorHandler, __ATOMIC_ACQUIRE);
    if (handler != nullptr) handler(message);
}
