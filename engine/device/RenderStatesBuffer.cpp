/*
 * Ends a push scope by popping the pushes it counted; a repeated Reset pops nothing.
 */
#include "engine/device/RenderStatesBuffer.h"

#include <cassert>

RenderStatesBuffer::~RenderStatesBuffer() { assert(count == 0 && "render-state scope ended without Reset"); }

void RenderStatesBuffer::Reset() {
    RenderStatesStack::Pop(count, this);
    count = 0;
}
