#pragma once
// A write-only file that appends to a byte vector the caller owns: a writer's
// target when the bytes stay in memory. Reads deliver nothing.
#include <vector>

#include "base/files/FileImpl.h"

class VectorFileImpl : public FileImpl {
public:
    explicit VectorFileImpl(std::vector<unsigned char>* target);

    bool Close() override;
    bool IsValid() override;
    int ReadAsync(void* buffer, u32 size) override;
    int WriteAsync(const void* data, u32 size) override;
    int GetAsyncStatus() override;
    bool Eof() override;
    u32 Tell() override;
    void Seek(u32 offset, File::FileSeekMode mode) override;  // ignored: writes always append
    u32 Length() override;

private:
    std::vector<unsigned char>* bytes;
};
