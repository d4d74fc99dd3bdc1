#pragma once
// Vertices for the graphics processor, in one storage or two (double
// buffering for data rewritten every frame: write current, then SwapBuffers).
#include <vector>

#include "base/core/ReferenceCounted.h"
#include "engine/device/AttributeStream.h"
#include "engine/device/VertexBufferImpl.h"
#include "engine/device/VertexBufferLock.h"
#include "engine/device/VertexDescription.h"

class VertexBuffer : public ReferenceCounted {
public:
    // Strides are 8-bit: a vertex (or array element) over 255 bytes is
    // refused, and the buffer then holds no vertices. So is storage of its
    // own whose byte size (padded to 32) does not fit 32 bits.
    static constexpr unsigned kMaxStride = 255;
    static constexpr u64 kMaxBytes = 0xFFFFFFE0u;

    VertexBuffer(const VertexDescription& description, unsigned vertexCount, VertexBufferUsage usage,
                 bool doubleBuffered);
    // Over per-attribute arrays (one pointer per attribute, in order) it does not own.
    VertexBuffer(const VertexDescription& description, unsigned vertexCount, VertexBufferUsage usage,
                 const std::vector<u8*>& arrays);
    ~VertexBuffer() override;

    // vertexCount 0: to the end. False (nothing locked) for a range outside the buffer.
    bool Lock(unsigned firstVertex, unsigned vertexCount, VertexBufferLock mode);
    void Unlock();
    void SwapBuffers();

    // A stream over the locked vertices of one attribute (empty when unlocked
    // or refused).
    template <class T>
    AttributeStream<T> GetAttributeStream(AttributeDescription::Usage usage, int usageIndex) const {
        const AttributeDescription a = description.GetAttributeDescription(usage, unsigned(usageIndex));
        return AttributeStream<T>(current != nullptr ? current->GetLockedData() : nullptr,
                                  description.GetAttributeOffset(usage, unsigned(usageIndex)), lockedCount, vertexSize,
                                  a.GetTypeSize() * a.count);
    }

    // Null when the buffer was refused: drawing it draws nothing.
    VertexBufferImpl* GetCurrent() const { return current; }
    VertexBufferImpl* GetBuffer(unsigned index) const { return buffers[index & 1]; }
    const VertexDescription& GetDescription() const { return description; }
    unsigned GetVertexSize() const { return vertexSize; }
    unsigned GetVertexCount() const { return vertexCount; }
    unsigned GetLockedCount() const { return lockedCount; }
    bool IsValid() const { return current != nullptr; }

private:
    VertexBufferImpl* current = nullptr;
    VertexDescription description;
    VertexBufferImpl* buffers[2] = {nullptr, nullptr};
    u32 vertexSize = 0;
    u32 vertexCount = 0;
    u32 lockedCount = 0;
    VertexBufferLock lockMode = VERTEX_BUFFER_LOCK_READ;
};
