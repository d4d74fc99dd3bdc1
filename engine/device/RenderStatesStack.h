#pragma once
// The one process-wide stack of render-state pushes: each entry remembers the
// value its state had before the push.
#include "engine/device/RenderState.h"
#include "platform/os/OSTypes.h"

class RenderStatesStack {
public:
    struct StackState {
        s32 index = 0;          // cache entry
        s32 state = 0;          // state number
        s32 previousValue = 0;  // the entry's value before the push
        const void* owner = nullptr;  // the buffer that pushed it (debug checks)
    };

    static constexpr s32 kCapacity = 2048;

    struct Change {
        RenderState state;
        s32 value;
    };

    // Pushes state = value; overflowing the stack is a fatal error. A state
    // outside the cache is skipped. Returns the entries pushed (0 or 1).
    static u32 Push(s32 state, s32 value, const void* owner);
    // As many Push calls in list order, with the stack's top and the dirty
    // mark kept in registers between them. Returns the entries pushed.
    static u32 Push(const Change* changes, u32 count, const void* owner);
    // Pops the top entry, restoring its state's previous value.
    static void Pop(const void* owner);
    // As many Pop calls (fewer when the stack empties first).
    static void Pop(u32 count, const void* owner);
    static s32 GetDepth() { return stackIndex + 1; }

    static StackState stack[kCapacity];
    static s32 stackIndex;
};
