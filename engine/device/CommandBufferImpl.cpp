/*
 * Runs a display list and stamps a label behind it, so that the destructor can wait until the
 * graphics processor has finished reading the memory.
 */
#include "engine/device/CommandBufferImpl.h"

#include "engine/device/RenderDevice.h"
#include "platform/gx/GX.h"

CommandBufferImpl::CommandBufferImpl(u8* data_, unsigned size_, bool ownsData_)
    : data(data_), size(size_), ownsData(ownsData_) {}

CommandBufferImpl::~CommandBufferImpl() {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    // A list never executed still has frame 0 in its label, so this returns at once.
    BroadwayHollywoodSync::WaitForLabel(label);
    if (ownsData) delete[] data;
    lock.Unlock();
}

void CommandBufferImpl::Execute() {
    GXCallDisplayList(data, size);
    BroadwayHollywoodSync::MarkLabel(label);
}
