#pragma once
// Paths of content that downloaded content could override.
#include "base/core/String.h"

class DlcUtils {
public:
    // A copy of defaultPath: no package overrides anything here.
    static String FindPath(const String& packagePath, const String& defaultPath);
};
