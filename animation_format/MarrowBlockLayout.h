#pragma once
// Helpers of the two places that lay out a file's blocks: the writer (from a
// tree in memory) and the platform conversion (from a loaded file).
#include <vector>

#include "platform/os/OSTypes.h"

namespace marrow {

inline u32 AlignUp(u64 Value, u32 Alignment) {
    return Alignment <= 1 ? u32(Value) : u32((Value + Alignment - 1) / Alignment * Alignment);
}

// A block already laid out for Key that holds at least Count items: Index
// maps a key to the indices of its blocks in Blocks.
template <class IndexMap, class Key, class Block>
bool FindBlockHolding(const IndexMap& Index, const Key& K, const std::vector<Block>& Blocks, u32 Count, u32* Found) {
    auto it = Index.find(K);
    if (it == Index.end()) {
        return false;
    }
    for (u32 candidate : it->second) {
        if (Blocks[candidate].Count >= Count) {
            *Found = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace marrow
