#pragma once
// A named allocator over one contiguous block of memory that it does not own.
// Requests of any size and alignment are served from a size-ordered index of
// free blocks (an intrusive red-black "multi" tree living inside the free
// blocks), small ones from 32 fixed-size pools whose chunks come from the tree.
//
// Host layout (64-bit): every stored link is a 32-bit offset from the heap's
// origin (its block base rounded up to 4), so the console's block layout holds:
//   BlockHeader   {previous header offset (0: none), size | flags, owner tag}  12 bytes
//   free_node     {left, right, ringNext, ringPrev, parent | bits}            20 bytes
//                 (offsets of block headers; 0 is the tree's header node)
//   small list    {next, previous}: the first two data words of a free block of
//                 at most 256 bytes (offset 0 is the list head)
//   region        {next, previous, size} 12 bytes, start sentinel, one free
//                 block, end sentinel: 48 bytes of overhead
// The owner word is a 32-bit tag naming this heap (tree blocks) or one of its
// pools (pool elements: tag in the element's first word, caller gets element+4),
// so an element of size s still holds s - 4 bytes. Ownership of a pointer is
// decided by the heap's address range first, then by that tag.
// A heap block may be at most 4 GB - 64 bytes.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/memory/HeapLock.h"
#include "base/memory/MemoryPool.h"
#include "platform/os/OSTypes.h"

class Heap {
public:
    struct BlockHeader {
        u32 previous;
        u32 sizeAndFlags;
        u32 owner;
    };
    struct free_node {
        u32 left;
        u32 right;
        u32 ringNext;
        u32 ringPrev;
        u32 parentAndBits;
    };
    struct AllocationInfo {
        void* address;
        u32 size;
        void* regionStart;
        u32 regionSize;
        bool isPoolBlock;
    };
    enum MemLeakHandling { AssertOnLeaks = 0, BreakOnLeaks = 1, IgnoreLeaks = 2 };

    static constexpr unsigned kNumPools = 32;
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kRegionOverhead = 48;
    static constexpr u32 kSmallBlockMax = 256;
    static constexpr u32 kMinBlockSize = 20;
    static constexpr unsigned kNameLength = 19;

    Heap(const char* name, void* base, unsigned size);
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    void SetName(const char* name);
    const char* GetName() const { return name; }
    void Assign(void* base, unsigned size);
    void Init();
    void EnableMemoryPools(bool enable) { poolsEnabled.store(enable, std::memory_order_relaxed); }
    bool ArePoolsEnabled() const { return poolsEnabled.load(std::memory_order_relaxed); }
    void Exit(MemLeakHandling handling);

    void* AllocDirect(unsigned size);
    void FreeDirect(void* p);
    void* TreeAlloc(unsigned long size);
    void* TreeAllocAligned(unsigned long size, unsigned alignment);
    void* AllocFirstFit(unsigned long size);
    void* AllocLastFit(unsigned long size);
    void* AllocFirstFit(unsigned long size, unsigned alignment);
    void* AllocLastFit(unsigned long size, unsigned alignment);
    void* AllocFirstFitAligned(unsigned long size, unsigned alignment);
    void* AllocLastFitAligned(unsigned long size, unsigned alignment);
    void* MemPoolAlloc(unsigned size);
    void Free(void* p);
    // Free of a pointer that Owns has just accepted (no second test).
    void FreeOwned(void* p);
    void Purge();
    void GetStatistics(unsigned& total, unsigned& used, unsigned& largestFree);
    unsigned GetAllocations(AllocationInfo* out, unsigned capacity, bool withPools);
    void DeleteLastFreeNode();

    // True when p is the data address of a live block of this heap or one of its
    // pools: p lies in the heap's block and the owner word names this heap.
    bool Owns(const void* p) const {
        const u8* b = static_cast<const u8*>(p);
        // The smallest data address is origin + 36 (region header, sentinel, header).
        if (origin == nullptr || b < origin + 36 || b >= origin + originSize) return false;
        u32 word;
        std::memcpy(&word, b - 4, sizeof word);
        if (word == treeTag) {
            if ((reinterpret_cast<std::uintptr_t>(b) & 3u) != 0) return false;
            const BlockHeader* h = reinterpret_cast<const BlockHeader*>(b - kHeaderSize);
            // The in-use bit; a block shift may write the word meanwhile.
            return (__atomic_load_n(&h->sizeAndFlags, __ATOMIC_RELAXED) & 1u) != 0;
        }
        return (word & ~31u) == poolTagBase;
    }
    // True when p lies inside the heap's memory block.
    bool ContainsAddress(const void* p) const {
        const u8* b = static_cast<const u8*>(p);
        return b >= origin && b < origin + originSize;  // empty range while there is no block
    }
    // Highest number of bytes taken from the block (tree blocks including pool
    // chunks) since it was assigned: the heap's real footprint.
    u32 GetPeakUsedBytes() const { return peakUsedBytes.load(std::memory_order_relaxed); }
    // Tree bytes (headers included) plus pool elements in use.
    u32 GetUsedBytes() const;
    // Tree bytes only (headers and pool chunks included): what the block has given out.
    u32 GetUsedTreeBytes() const { return usedTreeBytes.load(std::memory_order_relaxed); }
    u32 GetUsedPoolBytes() const;
    // Owner word of an element of pool index (what MemPoolAlloc writes).
    u32 GetPoolTag(unsigned index) const { return poolTagBase | index; }
    u32 GetTotalSize() const { return totalSize; }
    MemoryPool& GetPool(unsigned index) { return pools[index]; }
    // Number of data bytes a tree request of size bytes occupies.
    static u32 RoundRequest(unsigned long size);
    // Diagnostics: walks every block and the free index and checks their
    // invariants (links, sizes, red-black rules, no two adjacent free blocks,
    // byte counters). False on the first violation.
    bool CheckIntegrity();

    // Holds every lock of the heap (pools first, then the tree) across a
    // fork(), so that the child never inherits a lock held by a thread that
    // does not exist there.
    void LockForFork();
    void UnlockAfterFork();

    static void AssertOnMemLeaks() {}
    void BreakOnMemLeaks();

private:
    struct SmallLinks {
        u32 next;
        u32 prev;
    };

    // Block and node access by header offset.
    BlockHeader* H(u32 off) const { return reinterpret_cast<BlockHeader*>(origin + off); }
    u32 Size(u32 off) const { return H(off)->sizeAndFlags & ~3u; }
    bool InUse(u32 off) const { return (H(off)->sizeAndFlags & 1u) != 0; }
    void SetSize(u32 off, u32 size) { H(off)->sizeAndFlags = size | (H(off)->sizeAndFlags & 3u); }
    u32 NextOf(u32 off) const { return off + kHeaderSize + Size(off); }
    u8* DataOf(u32 off) const { return origin + off + kHeaderSize; }
    u32 Pad(u32 off, u32 alignment) const;
    free_node& N(u32 off) { return off != 0 ? *reinterpret_cast<free_node*>(origin + off + kHeaderSize) : nilNode; }
    SmallLinks& S(u32 off) { return off != 0 ? *reinterpret_cast<SmallLinks*>(origin + off + kHeaderSize) : smallFreeList; }

    // Red-black tree over offsets (0 = header node, always black).
    u32 Parent(u32 n) { return N(n).parentAndBits & ~3u; }
    bool IsRed(u32 n) { return (N(n).parentAndBits & 1u) != 0; }
    void SetParent(u32 n, u32 p) { N(n).parentAndBits = p | (N(n).parentAndBits & 3u); }
    void SetRed(u32 n, bool red) { N(n).parentAndBits = (N(n).parentAndBits & ~1u) | (red ? 1u : 0u); }
    // The right child when right is set, else the left: the mirror cases of
    // the tree code are one piece of code over a side.
    u32& Child(u32 n, bool right) { return right ? N(n).right : N(n).left; }
    // x goes down to its right (right set) or left; its other child takes its place.
    void Rotate(u32 x, bool right);
    void Transplant(u32 u, u32 v);
    void insert_fixup(u32 z);
    void erase_fixup(u32 x);
    void do_erase(u32 z);
    u32 LowerBound(u32 size);
    u32 Successor(u32 n);
    u32 Minimum(u32 n);

    // Block operations; callers hold treeLock.
    u32 SplitBlock(u32 block, u32 n);
    u32 ShiftBlock(u32 block, u32 pad);
    // Inlined into their one hot caller each (TreeFree, the allocations).
    [[gnu::always_inline]] inline u32 CoalesceBlock(u32 block);
    u32 TreeAddBlock();
    u32 TreeGrow(unsigned long long need);
    u32 TreeExtract(u32 need);
    u32 TreeExtractAligned(u32 need, u32 alignment);
    u32 TreeFirstLast(u32 need, bool first);
    u32 TreeFirstLastAligned(u32 need, u32 alignment, bool first);
    void TreeAttach(u32 block);
    void TreeFile(u32 block);
    void TreeDetach(u32 block);
    void TreeFree(void* p);
    void TreePurge();
    [[gnu::always_inline]] inline void* FinishAlloc(u32 block, u32 need);
    void* AlignAndFinish(u32 block, u32 pad, u32 need);
    void AddUsedTree(u32 bytes);
    void SubUsedTree(u32 bytes);
    void ResetIndex();
    bool CheckTree(u32 n, u32 parent, u32 lo, u32 hi, int& blackHeight, unsigned& count);

    // First fit, else last fit; these take treeLock.
    void* AllocFit(unsigned long size, bool first);
    void* AllocFitAligned(unsigned long size, unsigned alignment, bool first);

    static void* ChunkAllocate(void* heap, unsigned size);
    static void ChunkRelease(void* heap, void* p);

    // Index of free blocks.
    u32 lastFreeNode = 0;
    u32 root = 0;
    free_node nilNode{};
    u32 regions = 0;  // 1 while the block is a region
    SmallLinks smallFreeList{};
    HeapLock treeLock;
    u32 totalSize = 0;
    std::atomic<u32> usedTreeBytes{0};  // written under treeLock; pool bytes are counted by the pools
    std::atomic<u32> peakUsedBytes{0};
    void* blockBase = nullptr;
    u32 blockSize = 0;
    u8* origin = nullptr;  // blockBase rounded up to 4; all offsets count from here
    u32 originSize = 0;    // usable bytes from origin, a multiple of 4
    bool pending = false;  // the block has not been turned into a region yet
    u32 treeTag = 0;
    u32 poolTagBase = 0;
    MemoryPool pools[kNumPools];
    MemoryPool::ChunkSource chunkSource{};
    std::atomic<bool> poolsEnabled{false};
    char name[kNameLength] = {};
};
