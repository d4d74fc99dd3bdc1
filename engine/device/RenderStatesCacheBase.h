#pragma once
// The wanted and last-applied value of every render state.
#include "platform/os/OSTypes.h"

class RenderStatesCacheBase {
public:
    struct InternalRenderState {
        s32 state = -1;         // -1 until first set, then the entry's own number
        s32 appliedValue = -1;  // last value sent to the library
        s32 value = 0;          // wanted value
    };

    // Entries beyond the first 18 are never applied on this platform.
    static constexpr s32 kEntryCount = 55;

    static InternalRenderState states[kEntryCount];
    // Highest state changed since the last flush, -1 for none.
    static s32 lastDirty;
};
