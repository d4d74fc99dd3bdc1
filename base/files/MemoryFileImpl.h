#pragma once
// A file over a byte buffer. Reads and writes finish at once and never go
// beyond the buffer; the position is kept within [0, size].
#include "base/files/FileImpl.h"

class MemoryFileImpl : public FileImpl {
public:
    MemoryFileImpl() = default;
    ~MemoryFileImpl() override = default;  // only Close frees an owned buffer

    void Open(unsigned char* data, u32 size, bool ownsData);

    bool Close() override;
    bool IsValid() override;
    int ReadAsync(void* buffer, u32 size) override;
    int WriteAsync(const void* data, u32 size) override;
    int GetAsyncStatus() override;
    bool Eof() override;
    u32 Tell() override;
    // From the end the offset counts backwards.
    void Seek(u32 offset, File::FileSeekMode mode) override;
    u32 Length() override;

private:
    unsigned char* data = nullptr;
    u32 size = 0;
    bool ownsData = false;
    u32 position = 0;
};
