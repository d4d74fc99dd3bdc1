#include "engine/device/IndexBufferImpl.h"

#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"

IndexBufferImpl::IndexBufferImpl(unsigned indexSize_, unsigned indexCount) : indexSize(indexSize_) {
    const u32 bytes = (u32(u64(indexCount) * indexSize) + 31) & ~31u;
    MemoryHint hint(1, 0);
    data = new (MemoryAlignment{32}) u8[bytes];
    std::memset(data, 0, bytes);
}

IndexBufferImpl::~IndexBufferImpl() { delete[] data; }

void IndexBufferImpl::Lock(unsigned byteOffset, unsigned) { lockedData = data + byteOffset; }

void IndexBufferImpl::Unlock() { lockedData = nullptr; }
