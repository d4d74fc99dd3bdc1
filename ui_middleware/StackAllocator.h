#pragma once
// Per-player mark-and-release allocator for temporary memory, on blocks of
// 4096 bytes or more from the allocation hook. Memory stays valid until a
// FreeMarker with a marker taken before it; markers are released in reverse
// order. The first 4096-byte block (the home block) is kept until the end.
// Used only under the owning player's lock.
#include <cstdint>

#include "ui_middleware/gear/BaseSacVector.h"

namespace vesk {

class Player;

class StackAllocator {
public:
    struct Block {
        std::uint8_t* base;
        std::uint32_t size;
        std::uint8_t* top;  // first byte not handed out
    };

    // The marker of an allocator without blocks: every bit set.
    static void* const ms_emptyMarker;

    explicit StackAllocator(Player* player);
    // Frees every block still held.
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // 8-byte aligned; null when a block cannot be had (then nothing changes).
    void* Alloc(unsigned long size);
    void* GetMarker() const;
    void FreeMarker(void* marker);

    const VeskGear::BaseSacVector<Block>& GetBlocks() const { return m_blocks; }
    const std::uint8_t* GetHomeBlock() const { return m_homeBlock; }

private:
    bool PushBlock(unsigned long size);
    void DropTopBlock();

    std::uint8_t* m_homeBlock = nullptr;
    VeskGear::BaseSacVector<Block> m_blocks;
    Player* m_player;
};

}  // namespace vesk
