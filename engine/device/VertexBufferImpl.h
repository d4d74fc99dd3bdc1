#pragma once
// One storage of a vertex buffer: interleaved vertices of its own (32-byte
// aligned, second memory bank) or per-attribute arrays it does not own. Its
// label records the last queued draw that reads it; writing and freeing wait
// for it.
#include <vector>

#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/VertexBufferLock.h"
#include "engine/device/VertexDescription.h"
#include "platform/gx/GXEnum.h"

class VertexDeclaration;

class VertexBufferImpl {
public:
    struct Stream {
        u8* data;
        u32 stride;
    };

    VertexBufferImpl(const VertexDescription& description, unsigned vertexCount);
    VertexBufferImpl(const VertexDescription& description, unsigned vertexCount, const std::vector<u8*>& arrays);
    // Under the device lock: waits for the label, then frees.
    ~VertexBufferImpl();
    VertexBufferImpl(const VertexBufferImpl&) = delete;
    VertexBufferImpl& operator=(const VertexBufferImpl&) = delete;

    // A writing lock first waits for the processor to pass the last draw.
    // False (nothing locked) when the range lies outside the storage.
    bool Lock(unsigned byteOffset, unsigned byteSize, VertexBufferLock mode);
    // After a writing lock: flushes the range and the vertex cache (device lock).
    void Unlock();
    // Programs the declaration and, unless this storage is active, the arrays.
    void Bind(const VertexDescription& description, GXAttrType inputType) const;
    // Marks the label: the storage is in use up to here in the FIFO.
    void Unbind() const;

    u8* GetData() const { return data; }
    u8* GetLockedData() const { return lockedData; }
    unsigned GetLockedSize() const { return lockedSize; }
    unsigned GetByteSize() const { return byteSize; }
    const VertexDeclaration* GetDeclaration() const { return declaration; }
    const BroadwayHollywoodSync::Label& GetLabel() const { return label; }

    static inline const VertexBufferImpl* activeBuffer = nullptr;

private:
    VertexDeclaration* declaration = nullptr;
    u8* data = nullptr;
    std::vector<Stream> streams;
    u32 byteSize = 0;
    u8* lockedData = nullptr;
    u32 lockedSize = 0;
    VertexBufferLock lockMode = VERTEX_BUFFER_LOCK_READ;
    mutable BroadwayHollywoodSync::Label label;
};
