#pragma once
// One member of a mounted archive: stored bytes read from the archive file (or
// its data loaded into memory), or inflated on the way when compressed. Reads
// never go beyond the member.
#include "base/files/FileImpl.h"

class ZLibBufferedInputStream;

class DataFileImpl : public FileImpl {
public:
    DataFileImpl(File* file, bool ownsFile, u32 base, u32 storedSize, u32 unpackedSize, bool compressed);
    ~DataFileImpl() override;

    bool Close() override;
    bool IsValid() override;
    int ReadAsync(void* buffer, u32 size) override;
    int WriteAsync(const void* data, u32 size) override;
    int GetAsyncStatus() override;
    bool Eof() override;
    u32 Tell() override;
    // Compressed: backwards restarts the inflate stream and skips forward;
    // from the end goes to the end (the offset is not used).
    void Seek(u32 offset, File::FileSeekMode mode) override;
    u32 Length() override;

private:
    void SkipTo(u32 target);

    File* file;
    bool ownsFile;
    u32 base;
    u32 storedSize;
    u32 unpackedSize;
    u32 position;
    ZLibBufferedInputStream* stream;
};
