#pragma once
// The 18 default render states, pushed once at device start and kept at the
// bottom of the stack.
#include "engine/device/RenderStatesBuffer.h"

class RenderStatesDefault {
public:
    static void Set();    // RenderDevice::Init
    static void Reset();  // RenderDevice::Exit

    // Never destroyed: a program ending without RenderDevice::Exit (a fatal
    // error) must not trip the buffer's end-of-scope check.
    static RenderStatesBuffer& states;
};
