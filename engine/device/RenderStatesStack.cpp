#include "engine/device/RenderStatesStack.h"

#include <algorithm>
#include <cassert>

#include "base/core/FatalError.h"
#include "engine/device/RenderStatesCacheBase.h"

RenderStatesStack::StackState RenderStatesStack::stack[RenderStatesStack::kCapacity];
s32 RenderStatesStack::stackIndex = -1;

void RenderStatesStack::Push(s32 state, s32 value, const void* owner) {
    if (state < 0 || state >= RenderStatesCacheBase::kEntryCount) return;
    if (stackIndex + 1 >= kCapacity) {
        FatalError("RenderStatesStack: more than %d render states pushed", kCapacity);
        return;
    }
    RenderStatesCacheBase::InternalRenderState& entry = RenderStatesCacheBase::states[state];
    StackState& top = stack[++stackIndex];
    top.index = state;
    top.state = state;
    top.previousValue = entry.value;
    top.owner = owner;
    entry.state = state;
    entry.value = value;
    RenderStatesCacheBase::lastDirty = std::max(RenderStatesCacheBase::lastDirty, state);
}

void RenderStatesStack::Pop([[maybe_unused]] const void* owner) {
    if (stackIndex < 0) return;
    const StackState& top = stack[stackIndex];
    assert(top.owner == owner && "render-state scopes must end in reverse order of their pushes");
    RenderStatesCacheBase::InternalRenderState& entry = RenderStatesCacheBase::states[top.index];
    entry.state = top.state;
    entry.value = top.previousValue;
    RenderStatesCacheBase::lastDirty = std::max(RenderStatesCacheBase::lastDirty, top.index);
    --stackIndex;
}
