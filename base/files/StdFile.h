#pragma once
// A File opened through the file system (archives first, then the disc).
#include "base/files/File.h"

class StdFile : public File {
public:
    StdFile();
    StdFile(const char* path, FileAccessMode mode);

    // False for "" or when no device opens the path. A handle that is already
    // open is released first.
    bool Open(const char* path, FileAccessMode mode);
};
