/*
 * Answers a content path lookup with the caller's default path and ignores the package argument.
 */
#include "profile/DlcUtils.h"

String DlcUtils::FindPath(const String&, const String& defaultPath) { return defaultPath; }
