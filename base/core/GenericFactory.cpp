/*
 * Reports a failed creation through FatalError, returning to the factory if the handler returns.
 */
#include "base/core/GenericFactory.h"

#include "base/core/FatalError.h"

void FactoryReportCouldNotCreate(const char* name) { FatalError("Factory: could not create\n\"%s\"", name); }
