#pragma once
// A display list run as one command (see CommandBufferImpl).
#include "platform/os/OSTypes.h"

class CommandBufferImpl;

class CommandBuffer {
public:
    // ownsData: the buffer frees data (array delete) once the processor is done with it.
    CommandBuffer(u8* data, unsigned size, bool ownsData);
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    void Execute();
    CommandBufferImpl* GetImpl() const { return impl; }

private:
    CommandBufferImpl* impl;
};
