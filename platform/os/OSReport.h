#pragma once
// The console's debug output. Nobody watches it while a person plays, so on
// the host it is silent unless the environment variable HALC_OSREPORT names
// where it goes: "-" for standard error, anything else a file that the text is
// appended to. The variable is read at the first report (start-up reports
// come before main, so a command-line option could not reach them).
#include "platform/os/OSTypes.h"

// printf-style; a report longer than 1023 bytes is cut there. Needs no
// heap memory: it may be called before the heaps exist and after they end.
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
