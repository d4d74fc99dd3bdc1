#pragma once
// An input stream over a shared buffer. Reading past the end starts again at
// the buffer's first byte (the reload sets the window to the whole data), so
// a reader of untrusted data must count what remains itself.
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/gear/InputStreamInterface.h"

namespace vesk {

class MemoryStream : public VeskGear::InputStreamInterface {
public:
    MemoryStream() = default;
    ~MemoryStream() override = default;

    void SetData(VeskGear::RefCountedPtr<SharedBuffer> buffer) {
        m_buffer = buffer;
        InternalReload();
    }

protected:
    void InternalFlush() override {}
    void InternalReload() override {
        m_cursor = m_buffer.GetPtr() != nullptr ? m_buffer->GetDataPtr() : nullptr;
        m_remaining = m_buffer.GetPtr() != nullptr ? m_buffer->GetSize() : 0;
    }

private:
    VeskGear::RefCountedPtr<SharedBuffer> m_buffer;
};

}  // namespace vesk
