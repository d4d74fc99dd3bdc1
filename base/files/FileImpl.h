#pragma once
// Shared implementation behind File handles: a disc file, an archive member or
// a memory buffer. Reads are asynchronous underneath: ReadAsync returns 1 when
// finished at once, 0 when pending, a negative code when it cannot start.
#include "base/core/ReferenceCounted.h"
#include "base/core/String.h"
#include "base/files/File.h"

class FileImpl : public ReferenceCounted {
public:
    FileImpl() = default;
    ~FileImpl() override = default;

    virtual bool Close() = 0;
    virtual bool IsValid() = 0;
    virtual String GetDesc();
    virtual int ReadAsync(void* buffer, u32 size) = 0;
    virtual int WriteAsync(const void* data, u32 size) = 0;
    // Nonzero once the operation is over (a negative start code counts as over).
    virtual int GetAsyncStatus() = 0;
    virtual u32 GetAsyncBytesProcessed();
    virtual bool Eof() = 0;
    virtual u32 Tell() = 0;
    virtual void Seek(u32 offset, File::FileSeekMode mode) = 0;
    virtual u32 Length() = 0;

protected:
    u32 asyncBytesProcessed = 0;  // of the last finished operation
};
