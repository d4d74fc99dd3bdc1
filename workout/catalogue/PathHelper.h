#pragma once
// Path functions of the catalogue and the script natives.
#include "base/core/String.h"

class PathHelper {
public:
    // The drive, "/" when absolute, then each folder followed by "/"; the file
    // name is dropped: folder/sub/file gives folder/sub/.
    static String GetPath(const String& path);
    // The folder that holds the file (folder/sub/file gives sub); "" when none.
    static String GetDirname(const String& path);
};
