/*
 * Puts bounds checks in vertices in front of one or two byte-based storages. A constructor either
 * fills both buffer pointers or leaves them null with a vertex count of 0. Lock turns a vertex
 * range into bytes of the current storage and records the count that attribute streams use until
 * Unlock.
 */
#include "engine/device/VertexBuffer.h"

#include <algorithm>

VertexBuffer::VertexBuffer(const VertexDescription& description_, unsigned vertexCount_, VertexBufferUsage,
                           bool doubleBuffered)
    : description(description_), vertexSize(description_.GetVertexSize()), vertexCount(vertexCount_) {
    // The product is taken in 64 bits: 20,000,000 vertices of 255 bytes are 5,100,000,000, which
    // would wrap to 805,032,704 in 32 bits and pass the test.
    if (vertexSize > kMaxStride || u64(vertexCount) * vertexSize > kMaxBytes) {
        vertexCount = 0;
        return;
    }
    buffers[0] = new VertexBufferImpl(description, vertexCount);
    // With single buffering both pointers name one storage, so SwapBuffers changes nothing and the
    // destructor must compare them to avoid freeing it twice.
    buffers[1] = doubleBuffered ? new VertexBufferImpl(description, vertexCount) : buffers[0];
    current = buffers[0];
    // Storage the heaps could not hold: the buffer holds no vertices.
    if (buffers[0]->GetData() == nullptr || buffers[1]->GetData() == nullptr) vertexCount = 0;
}

VertexBuffer::VertexBuffer(const VertexDescription& description_, unsigned vertexCount_, VertexBufferUsage,
                           const std::vector<u8*>& arrays)
    : description(description_), vertexSize(description_.GetVertexSize()), vertexCount(vertexCount_) {
    // Each array has its own stride, so the limit applies to single elements and not to the whole
    // vertex.
    for (unsigned i = 0; i < description.GetAttributeCount(); ++i) {
        if (description.GetAttribute(i).GetSize() > kMaxStride) {
            vertexCount = 0;
            return;
        }
    }
    buffers[0] = buffers[1] = new VertexBufferImpl(description, vertexCount, arrays);
    current = buffers[0];
}

VertexBuffer::~VertexBuffer() {
    if (buffers[1] != buffers[0]) delete buffers[1];
    delete buffers[0];
}

bool VertexBuffer::Lock(unsigned firstVertex, unsigned count, VertexBufferLock mode) {
    lockedCount = 0;
    if (current == nullptr) return false;
    // With 100 vertices of 24 bytes, Lock(40, 0) gives n = 60, so offset 960 and size 1440. The
    // min keeps a start past the end from wrapping; the next test refuses it.
    const unsigned n = count == 0 ? vertexCount - std::min(firstVertex, vertexCount) : count;
    if (u64(firstVertex) + n > vertexCount) return false;
    // Both products fit: the range lies inside a storage of at most kMaxBytes.
    if (!current->Lock(u32(u64(firstVertex) * vertexSize), u32(u64(n) * vertexSize), mode)) return false;
    lockMode = mode;
    lockedCount = n;
    return true;
}

void VertexBuffer::Unlock() {
    lockedCount = 0;
    if (current) current->Unlock();
}

void VertexBuffer::SwapBuffers() { current = current == buffers[0] ? buffers[1] : buffers[0]; }
