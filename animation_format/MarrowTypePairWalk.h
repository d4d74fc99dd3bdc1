#pragma once
// The work of one definition comparison: a stack of type pairs still to
// compare and the set of pairs already taken (in either order). A pair is
// compared once however often, and however deep, the definitions reach it, so
// a chain or a web of definitions costs its pairs, not the call stack.
//
// Both start in the walk's own storage; beyond it they grow through the
// runtime's allocator, which may refuse. A refused or capped walk is Refused();
// the comparison then answers "unequal" (the conservative answer: callers
// convert or reject instead of sharing a definition they did not check).
#include "animation_format/MarrowDataType.h"

namespace marrow {

class type_pair_walk {
public:
    // Most pairs a walk takes: far beyond any program's definitions.
    static constexpr s32 MaximumPairs = 1 << 20;

    type_pair_walk() = default;
    ~type_pair_walk();
    type_pair_walk(const type_pair_walk&) = delete;
    type_pair_walk& operator=(const type_pair_walk&) = delete;

    // False (and Refused) when the stack cannot grow.
    bool Push(const data_type_definition* A, const data_type_definition* B);
    // False when the stack is empty.
    bool Pop(const data_type_definition** A, const data_type_definition** B);
    // True the first time the pair (in either order) is taken; false when it
    // was taken before, or when the set cannot grow (Refused).
    bool Take(const data_type_definition* A, const data_type_definition* B);
    bool Refused() const { return refused; }

private:
    struct pair {
        const data_type_definition* First;
        const data_type_definition* Second;
    };
    static constexpr s32 InlinePairs = 16;
    static constexpr s32 InlineSlots = 32;  // a power of two

    bool GrowStack();
    bool GrowSet();
    static u64 SlotOf(const pair& Key, s32 Capacity);
    static void Insert(pair* Slots, s32 Capacity, const pair& Key);

    pair inlineStack[InlinePairs];
    pair inlineSlots[InlineSlots] = {};
    pair* stack = inlineStack;
    s32 stackCount = 0;
    s32 stackCapacity = InlinePairs;
    pair* slots = inlineSlots;  // empty slot: both null (never a taken pair)
    s32 slotCount = 0;
    s32 slotCapacity = InlineSlots;
    bool refused = false;
};

}  // namespace marrow
