#pragma once
// Where converted files live: the platform's own folder stands beside the
// common one, so a path decoded through the file system's shortcuts has its
// "/common" replaced by "[PFP]". The game environment, the camera scan and the
// workout catalogue all find animation files this way; one rule, kept here.
#include "base/core/String.h"

class PlatformPath {
public:
    static String Decode(const String& path);
};
