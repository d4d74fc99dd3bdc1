#pragma once
// Index storage: big-endian 8- or 16-bit indices, 32-byte aligned in the
// second memory bank.
#include "platform/os/OSTypes.h"

class IndexBufferImpl {
public:
    static constexpr u64 kMaxBytes = 0xFFFFFFE0u;

    // Storage for indexCount indices; none (a size of 0) when its padded byte
    // size would not fit 32 bits.
    IndexBufferImpl(unsigned indexSize, unsigned indexCount);
    ~IndexBufferImpl();
    IndexBufferImpl(const IndexBufferImpl&) = delete;
    IndexBufferImpl& operator=(const IndexBufferImpl&) = delete;

    // False (nothing locked) when the range lies outside the storage.
    bool Lock(unsigned byteOffset, unsigned byteSize);
    void Unlock();

    u8* GetData() const { return data; }
    u8* GetLockedData() const { return lockedData; }
    unsigned GetIndexSize() const { return indexSize; }
    unsigned GetByteSize() const { return byteSize; }

private:
    u8* data = nullptr;
    u8* lockedData = nullptr;
    u32 indexSize;
    u32 byteSize = 0;
};
