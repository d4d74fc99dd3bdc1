#pragma once
// Index storage: big-endian 8- or 16-bit indices, 32-byte aligned in the
// second memory bank.
#include "platform/os/OSTypes.h"

class IndexBufferImpl {
public:
    IndexBufferImpl(unsigned indexSize, unsigned indexCount);
    ~IndexBufferImpl();
    IndexBufferImpl(const IndexBufferImpl&) = delete;
    IndexBufferImpl& operator=(const IndexBufferImpl&) = delete;

    void Lock(unsigned byteOffset, unsigned byteSize);
    void Unlock();

    u8* GetData() const { return data; }
    u8* GetLockedData() const { return lockedData; }
    unsigned GetIndexSize() const { return indexSize; }

private:
    u8* data = nullptr;
    u8* lockedData = nullptr;
    u32 indexSize;
};
