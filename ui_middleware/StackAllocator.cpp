/*
 * Hands out temporary memory by moving a top pointer through a stack of blocks. Alloc pushes a
 * block when the newest one lacks room, GetMarker returns the newest block's top, and FreeMarker
 * walks back from the newest block to the one holding the marker, freeing those above it.
 */
#include "ui_middleware/StackAllocator.h"

#include "ui_middleware/MemAllocStub.h"

namespace vesk {

namespace {

constexpr unsigned long kBlockSize = 4096;
// The largest request whose block size still fits the hook's 32-bit size.
constexpr unsigned long kMaxRequest = 0xFFFFFFFFul - kBlockSize;

// The next multiple of 4096 above n.
unsigned long BlockFor(unsigned long n) {
    // The result is strictly above n: 100 gives 4096, and 4096 gives 8192. Alloc's strict fit test
    // needs that spare room.
    return (n + kBlockSize) & ~(kBlockSize - 1);
}

}  // namespace

void* const StackAllocator::ms_emptyMarker = reinterpret_cast<void*>(~std::uintptr_t(0));

StackAllocator::StackAllocator(Player* player) : m_blocks(DefaultContainerInterface(player)), m_player(player) {}

StackAllocator::~StackAllocator() {
    while (m_blocks.Size() != 0) {
        MemAllocStub::Free(m_blocks.Back().base);
        m_blocks.PopBack();
    }
    m_blocks.Clear();
}

bool StackAllocator::PushBlock(unsigned long size) {
    auto* base = static_cast<std::uint8_t*>(MemAllocStub::AllocAligned(size, 8, m_player, nullptr, 0));
    if (base == nullptr) return false;
    m_blocks.PushBack(Block{base, std::uint32_t(size), base});
    return true;
}

void StackAllocator::DropTopBlock() {
    MemAllocStub::Free(m_blocks.Back().base);
    m_blocks.PopBack();
}

void* StackAllocator::Alloc(unsigned long size) {
    if (size > kMaxRequest) return nullptr;
    if (m_blocks.Size() == 0) {
        if (size < kBlockSize) {
            if (!PushBlock(kBlockSize)) return nullptr;
            // Only a small request on an empty allocator makes the home block, so it sits at index
            // 0.
            m_homeBlock = m_blocks.Back().base;
        } else if (!PushBlock(BlockFor(size))) {
            return nullptr;
        }
    }
    Block* top = &m_blocks.Back();
    const auto base = reinterpret_cast<std::uintptr_t>(top->base);
    const std::uintptr_t end = base + top->size;
    // Rounds up to 8: a top at base + 13 gives base + 16. From the last seven bytes p reaches end,
    // hence the test of p before end - p is used.
    const std::uintptr_t p = (reinterpret_cast<std::uintptr_t>(top->top) + 7) & ~std::uintptr_t(7);
    // Fits when it ends strictly before the block end (no overflow on the way).
    if (p >= end || size >= end - p) {
        if (!PushBlock(BlockFor(size))) return nullptr;
        top = &m_blocks.Back();
        top->top = top->base + size;
        return top->base;
    }
    top->top = reinterpret_cast<std::uint8_t*>(p + size);
    return reinterpret_cast<void*>(p);
}

void* StackAllocator::GetMarker() const {
    if (m_blocks.Size() == 0) return ms_emptyMarker;
    return m_blocks[m_blocks.Size() - 1].top;
}

void StackAllocator::FreeMarker(void* marker) {
    if (m_blocks.Size() == 0) return;
    // The empty marker was taken before any block existed, so it becomes the first block's base
    // and everything is released.
    auto m = reinterpret_cast<std::uintptr_t>(marker == ms_emptyMarker ? m_blocks[0].base : marker);
    while (m_blocks.Size() != 0) {
        Block& block = m_blocks.Back();
        const auto base = reinterpret_cast<std::uintptr_t>(block.base);
        // Tops stay below their block's end, so a marker matches just one block, even when two
        // blocks touch.
        if (base <= m && m < base + block.size) {
            block.top = reinterpret_cast<std::uint8_t*>(m);
            if (m == base && block.base != m_homeBlock) DropTopBlock();
            return;
        }
        block.top = block.base;
        if (block.base != m_homeBlock) {
            DropTopBlock();
        } else {
            return;  // a marker of no block: stop at the home block
        }
    }
}

}  // namespace vesk
