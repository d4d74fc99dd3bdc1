/*
 * Holds zeroed, 32-byte aligned index storage and one locked window into it, which each new Lock
 * replaces.
 */
#include "engine/device/IndexBufferImpl.h"

#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"

IndexBufferImpl::IndexBufferImpl(unsigned indexSize_, unsigned indexCount) : indexSize(indexSize_) {
    const u64 wanted = u64(indexCount) * indexSize;
    // A size over the limit leaves empty storage, which the IndexBuffer constructor detects by
    // comparing counts.
    byteSize = wanted <= kMaxBytes ? u32(wanted) : 0;
    const u32 bytes = (byteSize + 31) & ~31u;
    MemoryHint hint(1, 0);
    data = new (MemoryAlignment{32}) u8[bytes];
    std::memset(data, 0, bytes);
}

IndexBufferImpl::~IndexBufferImpl() { delete[] data; }

bool IndexBufferImpl::Lock(unsigned byteOffset, unsigned size) {
    // A failed Lock also drops the window of an earlier one.
    if (u64(byteOffset) + size > byteSize) {
        lockedData = nullptr;
        return false;
    }
    lockedData = data + byteOffset;
    return true;
}

void IndexBufferImpl::Unlock() { lockedData = nullptr; }
