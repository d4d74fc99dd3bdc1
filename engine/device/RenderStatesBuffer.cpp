#include "engine/device/RenderStatesBuffer.h"

#include <cassert>

RenderStatesBuffer::~RenderStatesBuffer() { assert(count == 0 && "render-state scope ended without Reset"); }

void RenderStatesBuffer::Reset() {
    for (; count > 0; --count) RenderStatesStack::Pop(this);
}
