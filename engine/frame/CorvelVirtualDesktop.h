#pragma once
// Placeholder desktop object owned by the frame; nothing reads its fields and
// its Update has no effect.
#include "platform/os/OSTypes.h"

class CorvelVirtualDesktop {
public:
    explicit CorvelVirtualDesktop(void* owner);
    ~CorvelVirtualDesktop();

    void Update(float timeStep);

private:
    void* owner;
    bool enabled = true;
    bool active = false;
    s32 slots[5] = {-1, -1, -1, -1, -1};
    bool flagA = false;
    bool flagB = false;
    u8 scratch[256] = {};
};
