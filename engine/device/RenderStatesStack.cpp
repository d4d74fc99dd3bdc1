/*
 * Keeps the history that lets nested scopes change render states and restore them. Push saves the
 * old wanted value and writes the new one into the shared cache table; Pop walks back from the
 * top. Both raise lastDirty for the next flush and send nothing themselves.
 */
#include "engine/device/RenderStatesStack.h"

#include <algorithm>
#include <cassert>

#include "base/core/FatalError.h"
#include "engine/device/RenderStatesCacheBase.h"

RenderStatesStack::StackState RenderStatesStack::stack[RenderStatesStack::kCapacity];
s32 RenderStatesStack::stackIndex = -1;

u32 RenderStatesStack::Push(s32 state, s32 value, const void* owner) {
    const Change change{RenderState(state), value};
    return Push(&change, 1, owner);
}

u32 RenderStatesStack::Push(const Change* changes, u32 count, const void* owner) {
    const s32 bottom = stackIndex;
    s32 top = stackIndex;
    s32 dirty = RenderStatesCacheBase::lastDirty;
    for (u32 i = 0; i < count; ++i) {
        const s32 state = s32(changes[i].state);
        // An out-of-range state is skipped and left out of the returned count, so the owner won't
        // pop it later.
        if (state < 0 || state >= RenderStatesCacheBase::kEntryCount) continue;
        if (top + 1 >= kCapacity) {
            // The shared indices are brought up to date before the error is raised, so they match
            // the entries already written.
            stackIndex = top;
            RenderStatesCacheBase::lastDirty = dirty;
            FatalError("RenderStatesStack: more than %d render states pushed", kCapacity);
            continue;
        }
        RenderStatesCacheBase::InternalRenderState& entry = RenderStatesCacheBase::states[state];
        StackState& pushed = stack[++top];
        pushed.index = state;
        pushed.state = state;
        // With BlendMode at 0, pushing 1 saves 0 here and Pop puts it back. A state listed twice
        // also unwinds correctly, since the later push is popped first.
        pushed.previousValue = entry.value;
        pushed.owner = owner;
        entry.state = state;
        entry.value = changes[i].value;
        dirty = std::max(dirty, state);
    }
    stackIndex = top;
    RenderStatesCacheBase::lastDirty = dirty;
    return u32(top - bottom);
}

void RenderStatesStack::Pop(const void* owner) { Pop(1, owner); }

void RenderStatesStack::Pop(u32 count, [[maybe_unused]] const void* owner) {
    s32 top = stackIndex;
    s32 dirty = RenderStatesCacheBase::lastDirty;
    // Stops at an empty stack even if count asks for more.
    for (; count > 0 && top >= 0; --count) {
        const StackState& popped = stack[top];
        assert(popped.owner == owner && "render-state scopes must end in reverse order of their pushes");
        RenderStatesCacheBase::InternalRenderState& entry = RenderStatesCacheBase::states[popped.index];
        entry.state = popped.state;
        entry.value = popped.previousValue;
        // The restored value may differ from the one last sent, so a pop has to mark the state as
        // changed too.
        dirty = std::max(dirty, popped.index);
        --top;
    }
    stackIndex = top;
    RenderStatesCacheBase::lastDirty = dirty;
}
