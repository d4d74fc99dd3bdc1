#pragma once
// The game's file reader: a shared buffer opens it with the resolved path,
// asks its size, then takes its preloaded buffer or reads the whole file.
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class FileReader : public Resource {
public:
    // 7: goes on in the background; negative: failed.
    virtual Result Open(const char* path) = 0;
    // Reads size bytes from the start of the file.
    virtual Result Read(unsigned char* destination, unsigned long size, unsigned long& bytesRead) = 0;
    virtual Result GetFileSize(unsigned long& size) const = 0;
    // A buffer holding the whole file, owned by the reader. Base: none (-18).
    virtual Result GetPreloadedBuffer(unsigned char*& data) {
        data = nullptr;
        return Result::kNotImplemented;
    }
};

}  // namespace vesk
