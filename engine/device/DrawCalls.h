#pragma once
// Draw-call records that the shader and renderer layers pass to the device.
#include "platform/os/OSTypes.h"

class VertexBuffer;
class IndexBuffer;
class CommandBuffer;

// Accepted and ignored by this device.
struct DrawCall {};
struct BufferDrawCall {};
struct IndexedDrawCall {};

struct IndexedBufferDrawCall {
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    u32 primitiveType = 0;  // the processor's primitive code
    u32 baseIndex = 0;      // added to every index
    u32 firstIndex = 0;
    u32 primitiveCount = 0;
    u32 vertexCount = 0;    // filled by callers, not read by the device
};

struct CommandBufferDrawCall {
    VertexBuffer* vertexBuffer = nullptr;
    CommandBuffer* commandBuffer = nullptr;
};
