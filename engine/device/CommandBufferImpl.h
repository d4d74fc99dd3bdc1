#pragma once
// A prebuilt display list and the label of its last execution; its memory is
// released only after the processor has passed that label.
#include "engine/device/BroadwayHollywoodSync.h"

class CommandBufferImpl {
public:
    CommandBufferImpl(u8* data, unsigned size, bool ownsData);
    // Under the device lock: waits for the last execution, then frees owned data.
    ~CommandBufferImpl();
    CommandBufferImpl(const CommandBufferImpl&) = delete;
    CommandBufferImpl& operator=(const CommandBufferImpl&) = delete;

    // Calls the display list and marks the label (device lock held).
    void Execute();

    const u8* GetData() const { return data; }
    unsigned GetSize() const { return size; }
    const BroadwayHollywoodSync::Label& GetLabel() const { return label; }

private:
    u8* data;
    unsigned size;
    bool ownsData;
    BroadwayHollywoodSync::Label label;
};
