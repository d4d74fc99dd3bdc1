/*
 * Default answers for implementations: an empty description and the stored byte count.
 */
#include "base/files/FileImpl.h"

String FileImpl::GetDesc() { return String(); }

u32 FileImpl::GetAsyncBytesProcessed() { return asyncBytesProcessed; }
