#pragma once
// Sends changed render states to the graphics library before a draw: single
// states alone, related states as one call per group.
#include "engine/device/RenderStatesCacheBase.h"

class RenderStatesCache : public RenderStatesCacheBase {
public:
    // Applies every state up to the highest changed one whose wanted value
    // differs from the value sent last, then the marked groups.
    static void Flush();
    static void ApplyState(int state, int value);
    static void ApplyGroupState(int group);
    // Near and far distances of the render engine's current projection.
    static void GetNearAndFarZ(float& nearZ, float& farZ);
    // For code that set the z mode or colour update on the library itself
    // (clears, copies, present): the next flush sends the wanted values
    // again, even where they equal the ones sent last.
    static void ResendDepthAndColorWrite();

    static inline u8 groupDirtyFlags[4] = {0, 0, 0, 0};
};
