#pragma once
// Occlusion queries: pixel counts between a begin and an end label, taken by
// the draw-sync handler. Nothing in this system issues queries yet; only
// their consumption exists.
#include "engine/device/BroadwayHollywoodSync.h"

class OcclusionQuery {
public:
    struct Query {
        BroadwayHollywoodSync::Label begin;
        BroadwayHollywoodSync::Label end;
        bool ready = false;
        u32 startCount = 0;
        u32 result = 0;
    };

    static constexpr u32 kRingSize = 1024;

    // Interrupt level, for every token.
    static void OnDrawSync(u16 token);
    // Appends a query to the ring; false when it is full.
    static bool Enqueue(Query* query);
    static u32 GetCount() { return count; }

private:
    static inline Query* queryFifo[kRingSize] = {};
    static inline u32 readIndex = 0;
    static inline u32 writeIndex = 0;
    static inline u32 count = 0;
};
