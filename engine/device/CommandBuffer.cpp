/*
 * Forwards to a CommandBufferImpl it owns, whose destructor waits for the graphics processor
 * before freeing owned data.
 */
#include "engine/device/CommandBuffer.h"

#include "engine/device/CommandBufferImpl.h"

CommandBuffer::CommandBuffer(u8* data, unsigned size, bool ownsData)
    : impl(new CommandBufferImpl(data, size, ownsData)) {}

CommandBuffer::~CommandBuffer() { delete impl; }

void CommandBuffer::Execute() { impl->Execute(); }
