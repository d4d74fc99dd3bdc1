#pragma once
// 8- or 16-bit indices for indexed draws (RenderDevice::RenderPrimitives).
// Indices are stored big-endian, as the graphics processor reads them.
#include "engine/device/IndexBufferImpl.h"
#include "engine/device/VertexBufferLock.h"

class IndexBuffer {
public:
    // indexFormat 0: 8-bit indices, 1: 16-bit; other formats hold 16-bit
    // storage but the device draws nothing for them. A count whose byte size
    // does not fit 32 bits is refused: the buffer holds no indices.
    IndexBuffer(unsigned indexFormat, unsigned indexCount);
    ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // indexCount 0: to the end. False (nothing locked) for a range outside the buffer.
    bool Lock(unsigned firstIndex, unsigned indexCount, IndexBufferLock mode) const;
    void Unlock() const;

    // Index i of the locked range, big-endian; ignored outside the range.
    void SetIndex(unsigned i, u32 value) const;
    u32 GetIndex(unsigned i) const;

    unsigned GetIndexFormat() const { return indexFormat; }
    unsigned GetIndexCount() const { return indexCount; }
    unsigned GetLockedCount() const { return lockedCount; }
    const u8* GetLockedData() const { return impl->GetLockedData(); }
    IndexBufferImpl* GetImpl() const { return impl; }

private:
    IndexBufferImpl* impl;
    u32 indexFormat;
    u32 indexCount;
    mutable u32 lockedCount = 0;
    mutable IndexBufferLock lockMode = INDEX_BUFFER_LOCK_READ;
};
