#pragma once
// A File over a byte buffer (see MemoryFileImpl).
#include "base/files/File.h"

class MemoryFile : public File {
public:
    // With ownsData the buffer (array new) is freed when the file is closed.
    MemoryFile(unsigned char* data, u32 size, bool ownsData);
};
