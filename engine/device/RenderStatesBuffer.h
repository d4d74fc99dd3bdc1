#pragma once
// A scope of render-state pushes: Set pushes onto the process-wide stack,
// Reset pops this scope's pushes (scopes end in reverse order of their
// pushes). The destructor restores nothing; debug builds check that nothing
// is left pushed.
#include <bit>
#include <initializer_list>

#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesStack.h"

class RenderStatesBuffer {
public:
    RenderStatesBuffer() = default;
    ~RenderStatesBuffer();
    RenderStatesBuffer(const RenderStatesBuffer&) = delete;
    RenderStatesBuffer& operator=(const RenderStatesBuffer&) = delete;

    // Counts only what the stack took, so Reset pops nothing of an outer scope.
    void Set(RenderState state, s32 value) { count += RenderStatesStack::Push(s32(state), value, this); }
    // FogStart and FogEnd: the float's bit pattern.
    void Set(RenderState state, float value) { Set(state, std::bit_cast<s32>(value)); }
    // Several states, pushed in list order as one run.
    void Set(std::initializer_list<RenderStatesStack::Change> changes) {
        count += RenderStatesStack::Push(changes.begin(), u32(changes.size()), this);
    }
    void Reset();

    u32 GetCount() const { return count; }

private:
    u32 count = 0;
};
