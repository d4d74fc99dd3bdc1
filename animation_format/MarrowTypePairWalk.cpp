/*
 * Holds the state of a type comparison that runs as a loop: pairs go in through Push, come out
 * newest first through Pop, and Take tells whether a pair is new. The pending pairs lie in an
 * array used as a stack, the taken ones in an open-addressed hash table with linear probing. Each
 * doubles onto the heap when its inline array no longer suffices. A failed growth sets a flag that
 * makes later calls to Push and Take answer false, while Pop still hands out what is pending. A
 * false from Take is therefore ambiguous until Refused() is asked.
 */
#include "animation_format/MarrowTypePairWalk.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {

type_pair_walk::~type_pair_walk() {
    // The pointer equals the inline array until the first growth; only a heap block may be handed
    // to the allocator.
    if (stack != inlineStack) {
        MarrowDeallocate(stack);
    }
    if (slots != inlineSlots) {
        MarrowDeallocate(slots);
    }
}

bool type_pair_walk::Push(const data_type_definition* A, const data_type_definition* B) {
    if (refused || (stackCount == stackCapacity && !GrowStack())) {
        return false;
    }
    stack[stackCount++] = pair{A, B};
    return true;
}

bool type_pair_walk::Pop(const data_type_definition** A, const data_type_definition** B) {
    if (stackCount == 0) {
        return false;
    }
    const pair& top = stack[--stackCount];
    *A = top.First;
    *B = top.Second;
    return true;
}

// Capacity must be a power of two, since the mask replaces a modulo. The mix depends on order, so
// Take sorts the two addresses before it hashes.
u64 type_pair_walk::SlotOf(const pair& Key, s32 Capacity) {
    u64 hash = u64(reinterpret_cast<std::uintptr_t>(Key.First)) * 0x9E3779B97F4A7C15ull;
    hash ^= u64(reinterpret_cast<std::uintptr_t>(Key.Second)) + 0x632BE59BD9B4E019ull + (hash << 6) + (hash >> 2);
    hash ^= hash >> 29;
    return hash & u64(Capacity - 1);
}

// Neither looks for a duplicate nor counts: the key must be absent and an empty slot must exist,
// or the loop would not end.
void type_pair_walk::Insert(pair* Slots, s32 Capacity, const pair& Key) {
    for (u64 i = SlotOf(Key, Capacity);; i = (i + 1) & u64(Capacity - 1)) {
        if (!Slots[i].First && !Slots[i].Second) {
            Slots[i] = Key;
            return;
        }
    }
}

bool type_pair_walk::Take(const data_type_definition* A, const data_type_definition* B) {
    if (refused) {
        return false;
    }
    // Either order is the same pair: the lower address first.
    const pair key = std::less<const data_type_definition*>()(B, A) ? pair{B, A} : pair{A, B};
    for (u64 i = SlotOf(key, slotCapacity);; i = (i + 1) & u64(slotCapacity - 1)) {
        const pair& slot = slots[i];
        if (!slot.First && !slot.Second) {
            break;
        }
        if (slot.First == key.First && slot.Second == key.Second) {
            return false;
        }
    }
    // At most half full, so that a probe always ends at an empty slot.
    if (2 * (slotCount + 1) > slotCapacity && !GrowSet()) {
        return false;
    }
    // Probes afresh, because GrowSet may have moved the keys and changed the mask since the search
    // above.
    Insert(slots, slotCapacity, key);
    ++slotCount;
    return true;
}

bool type_pair_walk::GrowStack() {
    const s64 capacity = 2 * s64(stackCapacity);
    pair* grown = capacity > 2 * s64(MaximumPairs)
                      ? nullptr
                      : static_cast<pair*>(MarrowAllocateAligned(alignof(pair), std::size_t(capacity) * sizeof(pair)));
    if (!grown) {
        MarrowLogError(DataTypeLogMessage, "Comparing type definitions: no room for %lld pending pairs",
                       (long long)capacity);
        refused = true;
        return false;
    }
    std::memcpy(grown, stack, std::size_t(stackCount) * sizeof(pair));
    if (stack != inlineStack) {
        MarrowDeallocate(stack);
    }
    stack = grown;
    stackCapacity = s32(capacity);
    return true;
}

bool type_pair_walk::GrowSet() {
    const s64 capacity = 2 * s64(slotCapacity);
    pair* grown = capacity > 2 * s64(MaximumPairs)
                      ? nullptr
                      : static_cast<pair*>(MarrowAllocateAligned(alignof(pair), std::size_t(capacity) * sizeof(pair)));
    if (!grown) {
        MarrowLogError(DataTypeLogMessage, "Comparing type definitions: no room for %lld compared pairs",
                       (long long)slotCount);
        refused = true;
        return false;
    }
    std::memset(static_cast<void*>(grown), 0, std::size_t(capacity) * sizeof(pair));
    // Keys cannot be copied slot for slot: the wider mask gives many of them another home slot.
    for (s32 i = 0; i < slotCapacity; ++i) {
        if (slots[i].First || slots[i].Second) {
            Insert(grown, s32(capacity), slots[i]);
        }
    }
    if (slots != inlineSlots) {
        MarrowDeallocate(slots);
    }
    slots = grown;
    slotCapacity = s32(capacity);
    return true;
}

}  // namespace marrow
