#pragma once
// Directory functions over the file system's devices.
#include <vector>

#include "base/core/String.h"

class FileUtil {
public:
    // Bit set: what a listing returns.
    enum FileEnumerationMode { FILE_ENUMERATION_FILES = 1, FILE_ENUMERATION_DIRECTORIES = 2 };

    // The disc device's current directory.
    static String GetCurrentDirectory();
    // Decodes path and lists it on the one device that knows it (the archives
    // for a directory they hold, the disc otherwise); never a merge.
    static std::vector<String> EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                              FileEnumerationMode mode, bool caseSensitive);
};
