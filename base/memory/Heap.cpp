/*
 * Serves memory out of one caller-supplied block, through pools of fixed element sizes or through
 * an index of free blocks that lie end to end, each behind a header. Blocks are named by their
 * offset from origin, with 0 meaning none. An allocation takes a block from the index, or lays out
 * the region on first use (TreeGrow), then places any alignment pad, splits off the rest and marks
 * the block used. TreeFree merges a block with its free neighbours and files the result. Pools
 * draw their chunks from the same tree. treeLock guards the index; pool locks are taken before it.
 */
#include "base/memory/Heap.h"

#include "base/math/MathUtil.h"
#include "base/memory/PoolThreadCache.h"

#include <cstdint>
#include <cstring>

namespace {

// Sizes are multiples of 4, which leaves the low bits of the size word free for flags.
constexpr u32 kInUse = 1u;
constexpr u32 kRingMember = 1u;  // parent 0 with the red bit: a block hanging in a ring
constexpr u32 kSplitSlack = 32;  // a block is split only when the rest keeps >= 20 data bytes
// Low enough that the + 11 in RoundRequest and the slack added in FinishAlloc cannot wrap 32 bits.
constexpr unsigned long kMaxRequest = 0xFFFFFF00ul;

std::atomic<u32> gNextHeapId{1};

// A block of size bytes holds need bytes after pad bytes of alignment. Summed
// in 64 bits: with a large alignment on a heap above 2 GB, need + pad (and
// need + alignment) pass 4 GB, and a wrapped sum would take a block too small.
bool Fits(u32 size, u32 need, u32 pad) { return u64(size) >= u64(need) + pad; }

// Rounds up to a power of two of at least 4, which the masks in Pad require: 0 gives 4, 24 gives
// 32. Values above 0x80000000 end at 0x80000000, since one more shift would give zero.
unsigned NormaliseAlignment(unsigned alignment) {
    if (alignment < 4) return 4;
    if (MathUtil::IsPowerOfTwo(alignment)) return alignment;
    unsigned a = 4;
    while (a < alignment && a < 0x80000000u) a <<= 1;
    return a;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

Heap::Heap(const char* heapName, void* base, unsigned size) {
    // The low 5 bits of a tag stay clear for a pool index, and 20 id bits stop short of the top
    // digit that tells tree from pool. Id 1 gives treeTag 0xA0000020, and an element of that
    // heap's pool 2 carries 0xC0000022.
    u32 id = gNextHeapId.fetch_add(1, std::memory_order_relaxed) & 0xFFFFFu;
    treeTag = 0xA0000000u | (id << 5);
    poolTagBase = 0xC0000000u | (id << 5);
    chunkSource.allocate = &Heap::ChunkAllocate;
    chunkSource.release = &Heap::ChunkRelease;
    chunkSource.context = this;
    SetName(heapName);
    Assign(base, size);
}

Heap::~Heap() {
    // Chunks go back through the chunk releaser while it is still in place.
    for (MemoryPool& pool : pools) {
        pool.Clear();
        pool.SetMemoryCallbacks(nullptr);
    }
    // Taken only now, because a chunk released by Clear above goes through TreeFree, which takes
    // this lock itself.
    HeapLockScope scope(treeLock);
    ResetIndex();
}

void Heap::SetName(const char* text) {
    if (text == nullptr) {
        name[0] = '\0';
        return;
    }
    std::strncpy(name, text, kNameLength - 1);
    name[kNameLength - 1] = '\0';
}

// Writes nothing into the new block; pending tells the first TreeGrow to lay out the region. Start
// and size are trimmed to multiples of 4: a base 2 bytes past such an address with size 100 gives
// skip 2 and originSize 96.
void Heap::Assign(void* base, unsigned size) {
    HeapLockScope scope(treeLock);
    blockBase = base;
    blockSize = size;
    totalSize = size;
    std::uintptr_t b = reinterpret_cast<std::uintptr_t>(base);
    std::uintptr_t aligned = (b + 3u) & ~static_cast<std::uintptr_t>(3u);
    origin = reinterpret_cast<u8*>(aligned);
    u32 skip = static_cast<u32>(aligned - b);
    originSize = (base == nullptr || size < skip) ? 0 : ((size - skip) & ~3u);
    if (originSize > 0xFFFFFFC0u) originSize = 0xFFFFFFC0u;
    pending = originSize != 0;
    // A new block: nothing of it is given out yet (blocks a caller left in
    // the last one went with it).
    usedTreeBytes.store(0, std::memory_order_relaxed);
    peakUsedBytes.store(0, std::memory_order_relaxed);
    ResetIndex();
}

void Heap::ResetIndex() {
    lastFreeNode = 0;
    root = 0;
    nilNode = free_node{};
    regions = 0;
    smallFreeList = SmallLinks{};
}

void Heap::Init() {
    for (unsigned i = 0; i < kNumPools; ++i) {
        pools[i].SetMemoryCallbacks(&chunkSource);
        // Pool i holds elements of 8 * (i + 1) bytes; MemPoolAlloc computes its index from the
        // same rule.
        pools[i].SetElementSize(8 * (i + 1));
    }
    EnableMemoryPools(true);
}

void Heap::Exit(MemLeakHandling handling) {
    // The pools go off before Purge, which restores the setting it found and so leaves them off.
    EnableMemoryPools(false);
    Purge();
    DeleteLastFreeNode();
    if (handling == AssertOnLeaks) {
        AssertOnMemLeaks();
    } else if (handling == BreakOnLeaks) {
        BreakOnMemLeaks();
    }
    // Chunks still holding live elements lie in the block given up here: a
    // later Init over new memory must not hand out their free elements. (Not
    // under the tree lock: a growing pool takes its own lock first.)
    for (MemoryPool& pool : pools) pool.Forget();
    HeapLockScope scope(treeLock);
    blockBase = nullptr;
    blockSize = 0;
    origin = nullptr;
    originSize = 0;
    pending = false;
    ResetIndex();
    // Blocks left live (those chunks among them) went with the block.
    usedTreeBytes.store(0, std::memory_order_relaxed);
}

void Heap::BreakOnMemLeaks() {
    for (MemoryPool& pool : pools) {
        (void)pool.IsEmpty();
    }
}

void* Heap::ChunkAllocate(void* heap, unsigned size) { return static_cast<Heap*>(heap)->AllocDirect(size); }
void Heap::ChunkRelease(void* heap, void* p) { static_cast<Heap*>(heap)->FreeDirect(p); }

// ---------------------------------------------------------------- counters

u32 Heap::RoundRequest(unsigned long size) {
    // The mask clears bits 0, 1 and 3, so the result is 0 or 4 modulo 16 and not below the
    // request: 100 + 11 = 111 becomes 100, 101 + 11 = 112 stays 112. A size of 4 modulo 16 plus
    // the 12-byte header puts the next block a multiple of 16 further on.
    u32 s = size < kMinBlockSize ? kMinBlockSize : static_cast<u32>(size);
    return (s + 11u) & 0xFFFFFFF4u;
}

u32 Heap::GetUsedPoolBytes() const {
    u32 bytes = 0;
    for (const MemoryPool& pool : pools) bytes += pool.GetUsedElements() * pool.GetElementSize();
    // The thread caches count what they hand out themselves.
    if (PoolThreadCache::GetHeap() == this) {
        s64 counts[PoolThreadCache::kClasses] = {};
        PoolThreadCache::AddThreadCounts(this, counts);
        for (unsigned c = 0; c < PoolThreadCache::kClasses; ++c) {
            // Unsigned wrap-around makes a negative count subtract: -2 elements of 24 bytes take
            // 48 off the sum.
            bytes += u32(counts[c]) * pools[PoolThreadCache::PoolIndexOfClass(c)].GetElementSize();
        }
    }
    return bytes;
}

u32 Heap::GetUsedBytes() const { return usedTreeBytes.load(std::memory_order_relaxed) + GetUsedPoolBytes(); }

// The tree counters change only under treeLock: plain loads and stores suffice,
// the atomics only make the lock-free readers (statistics) well defined.
void Heap::AddUsedTree(u32 bytes) {
    u32 tree = usedTreeBytes.load(std::memory_order_relaxed) + bytes;
    usedTreeBytes.store(tree, std::memory_order_relaxed);
    if (tree > peakUsedBytes.load(std::memory_order_relaxed)) peakUsedBytes.store(tree, std::memory_order_relaxed);
}

void Heap::SubUsedTree(u32 bytes) {
    usedTreeBytes.store(usedTreeBytes.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
}

u32 Heap::Pad(u32 off, u32 alignment) const {
    std::uintptr_t data = reinterpret_cast<std::uintptr_t>(DataOf(off));
    // The outer mask turns a full alignment into 0 when the data is aligned already. With
    // alignment 16 and a data address ending in hex 4, the pad is 16 - 4 = 12.
    return static_cast<u32>((alignment - (data & (alignment - 1))) & (alignment - 1));
}

// ---------------------------------------------------------------- red-black tree

void Heap::Rotate(u32 x, bool right) {
    // The child on the side opposite to the turn rises into x's place: with right false the right
    // child goes up and x sinks to the left.
    u32 y = Child(x, !right);
    Child(x, !right) = Child(y, right);
    // The test matters during an erase: erase_fixup may stand on node 0 and needs the parent
    // recorded there, which setting it here would overwrite.
    if (Child(y, right) != 0) SetParent(Child(y, right), x);
    u32 p = Parent(x);
    SetParent(y, p);
    if (p == 0) {
        root = y;
    } else if (x == Child(p, right)) {
        Child(p, right) = y;
    } else {
        Child(p, !right) = y;
    }
    Child(y, right) = x;
    SetParent(x, y);
}

// A new node is red, so what it can break is the rule against a red node under a red parent. A red
// uncle y is settled by recolouring, and the check moves two levels up; with a black uncle, one or
// two rotations end the loop. A red parent is not the root, so zpp exists.
void Heap::insert_fixup(u32 z) {
    while (IsRed(Parent(z))) {
        u32 zp = Parent(z);
        u32 zpp = Parent(zp);
        const bool side = zp != N(zpp).left;  // the side of zp below zpp
        u32 y = Child(zpp, !side);
        if (IsRed(y)) {
            SetRed(zp, false);
            SetRed(y, false);
            SetRed(zpp, true);
            z = zpp;
        } else {
            if (z == Child(zp, !side)) {
                z = zp;
                Rotate(z, side);
                zp = Parent(z);
                zpp = Parent(zp);
            }
            SetRed(zp, false);
            SetRed(zpp, true);
            Rotate(zpp, !side);
        }
    }
    SetRed(root, false);
}

void Heap::Transplant(u32 u, u32 v) {
    u32 p = Parent(u);
    if (p == 0) {
        root = v;
    } else if (u == N(p).left) {
        N(p).left = v;
    } else {
        N(p).right = v;
    }
    SetParent(v, p);  // also on the header node, which erase_fixup reads
}

u32 Heap::Minimum(u32 n) {
    while (N(n).left != 0) n = N(n).left;
    return n;
}

// Takes out a node that is alone in its ring. With two children, the next larger node y is
// relinked into z's place and takes z's colour. Nothing is copied, since a node is the free block
// itself and its offset is its identity.
void Heap::do_erase(u32 z) {
    u32 y = z;
    bool yWasRed = IsRed(y);
    u32 x;
    if (N(z).left == 0) {
        x = N(z).right;
        Transplant(z, x);
    } else if (N(z).right == 0) {
        x = N(z).left;
        Transplant(z, x);
    } else {
        y = Minimum(N(z).right);
        yWasRed = IsRed(y);
        x = N(y).right;
        if (Parent(y) == z) {
            // Not redundant: x may be 0, and erase_fixup then needs this parent to find its way
            // up.
            SetParent(x, y);
        } else {
            Transplant(y, x);
            N(y).right = N(z).right;
            SetParent(N(y).right, y);
        }
        Transplant(z, y);
        N(y).left = N(z).left;
        SetParent(N(y).left, y);
        SetRed(y, IsRed(z));
    }
    // Taking out a red node leaves the number of black nodes on each path unchanged, so only a
    // black one needs repair.
    if (!yWasRed) erase_fixup(x);
    nilNode = free_node{};
}

// The paths through x are one black node short. A red sibling w is first exchanged for a black
// one. If both children of w are black, w turns red and the shortage moves up to xp; otherwise
// rotations around a red child of w settle it, and x = root ends the loop.
void Heap::erase_fixup(u32 x) {
    while (x != root && !IsRed(x)) {
        u32 xp = Parent(x);
        const bool side = x != N(xp).left;  // the side of x below xp
        u32 w = Child(xp, !side);
        if (IsRed(w)) {
            SetRed(w, false);
            SetRed(xp, true);
            Rotate(xp, side);
            w = Child(xp, !side);
        }
        if (!IsRed(Child(w, side)) && !IsRed(Child(w, !side))) {
            SetRed(w, true);
            x = xp;
        } else {
            if (!IsRed(Child(w, !side))) {
                SetRed(Child(w, side), false);
                SetRed(w, true);
                Rotate(w, !side);
                w = Child(xp, !side);
            }
            SetRed(w, IsRed(xp));
            SetRed(xp, false);
            SetRed(Child(w, !side), false);
            Rotate(xp, side);
            x = root;
        }
    }
    SetRed(x, false);
}

// Finds the smallest filed size that is large enough by remembering the last fit while trying
// smaller nodes: with 400, 600 and 800 in the tree, 500 yields 600. Returns 0 if none fits.
u32 Heap::LowerBound(u32 size) {
    u32 best = 0;
    for (u32 n = root; n != 0;) {
        if (Size(n) >= size) {
            best = n;
            n = N(n).left;
        } else {
            n = N(n).right;
        }
    }
    return best;
}

// Gives the next larger size in the tree, or 0 after the largest. Ring members are not visited;
// callers that need them walk each ring themselves.
u32 Heap::Successor(u32 n) {
    if (N(n).right != 0) return Minimum(N(n).right);
    u32 p = Parent(n);
    while (p != 0 && n == N(p).right) {
        n = p;
        p = Parent(p);
    }
    return p;
}

// ---------------------------------------------------------------- filing free blocks

void Heap::TreeFile(u32 b) {
    // Small blocks go to the head of a plain list that the extraction functions do not search;
    // they come back into use by merging with a freed neighbour. Larger ones enter the tree, which
    // has one node per size.
    u32 size = Size(b);
    if (size <= kSmallBlockMax) {
        u32 first = S(0).next;
        S(b).next = first;
        S(b).prev = 0;
        S(first).prev = b;
        S(0).next = b;
        return;
    }
    u32 parent = 0;
    bool left = false;
    for (u32 n = root; n != 0;) {
        u32 ns = Size(n);
        if (ns == size) {
            // Same size: hang the block in the node's ring right after the node.
            free_node& node = N(n);
            free_node& m = N(b);
            m.left = m.right = 0;
            m.parentAndBits = kRingMember;
            m.ringNext = node.ringNext;
            m.ringPrev = n;
            N(node.ringNext).ringPrev = b;
            node.ringNext = b;
            return;
        }
        parent = n;
        left = size < ns;
        n = left ? N(n).left : N(n).right;
    }
    free_node& m = N(b);
    m.left = m.right = 0;
    m.ringNext = m.ringPrev = b;
    // Bit 0 makes the new node red. For the first node of a tree the word equals kRingMember, but
    // only until insert_fixup blackens the root.
    m.parentAndBits = parent | 1u;
    if (parent == 0) {
        root = b;
    } else if (left) {
        N(parent).left = b;
    } else {
        N(parent).right = b;
    }
    insert_fixup(b);
}

// Keeps the newest free block out of the index, so that a following request can take it without
// tree work, and files the one it displaces. Each search must therefore look at lastFreeNode
// separately.
void Heap::TreeAttach(u32 b) {
    u32 previous = lastFreeNode;
    lastFreeNode = b;
    if (previous != 0) TreeFile(previous);
}

// The size decides where a filed block hangs, so b must still have the size it was filed under.
void Heap::TreeDetach(u32 b) {
    if (b == lastFreeNode) {
        lastFreeNode = 0;
        return;
    }
    if (Size(b) <= kSmallBlockMax) {
        SmallLinks& l = S(b);
        S(l.prev).next = l.next;
        S(l.next).prev = l.prev;
        return;
    }
    free_node& node = N(b);
    if (node.parentAndBits == kRingMember) {
        N(node.ringPrev).ringNext = node.ringNext;
        N(node.ringNext).ringPrev = node.ringPrev;
        return;
    }
    if (node.ringNext != b) {
        // The tree node leaves; its ringPrev takes its place in the tree.
        u32 r = node.ringPrev;
        N(r).ringNext = node.ringNext;
        N(node.ringNext).ringPrev = r;
        free_node& rn = N(r);
        rn.left = node.left;
        rn.right = node.right;
        // The replacement has the same size, so it inherits links and colour and no rebalancing is
        // needed. This copy also overwrites its ring mark.
        rn.parentAndBits = node.parentAndBits;
        if (rn.left != 0) SetParent(rn.left, r);
        if (rn.right != 0) SetParent(rn.right, r);
        u32 p = node.parentAndBits & ~3u;
        if (p == 0) {
            root = r;
        } else if (N(p).left == b) {
            N(p).left = r;
        } else {
            N(p).right = r;
        }
        return;
    }
    do_erase(b);
}

// ---------------------------------------------------------------- block layout

u32 Heap::SplitBlock(u32 b, u32 n) {
    // The front keeps n bytes and the rest becomes a free block behind a new header: 200 bytes
    // split at 100 leave 200 - 100 - 12 = 88. Neither part is filed here; the caller attaches the
    // one it does not hand out.
    u32 oldSize = Size(b);
    u32 rest = b + kHeaderSize + n;
    BlockHeader* r = H(rest);
    r->previous = b;
    r->sizeAndFlags = oldSize - n - kHeaderSize;
    r->owner = 0;
    H(NextOf(rest))->previous = rest;
    SetSize(b, n);
    return rest;
}

u32 Heap::ShiftBlock(u32 b, u32 pad) {
    // Copied first, because with a pad of 4 or 8 the new header overlaps the old one.
    BlockHeader old = *H(b);
    u32 prev = old.previous;
    // The preceding block may be live: Owns reads its flags without the lock.
    u32* word = &H(prev)->sizeAndFlags;
    __atomic_store_n(word, *word + pad, __ATOMIC_RELAXED);
    // A live neighbour now owns the pad, and TreeFree will later subtract its grown size. If the
    // neighbour is the start sentinel, TreePurge takes the bytes back.
    if (InUse(prev)) AddUsedTree(pad);
    u32 nb = b + pad;
    BlockHeader* h = H(nb);
    h->previous = prev;
    h->sizeAndFlags = (old.sizeAndFlags & ~3u) - pad;
    h->owner = 0;
    H(NextOf(nb))->previous = nb;
    return nb;
}

u32 Heap::CoalesceBlock(u32 b) {
    // Merging stops at the sentinels, which stay marked in use. Each neighbour leaves the index
    // while its size is still the one it was filed under.
    u32 next = NextOf(b);
    if (!InUse(next)) {
        TreeDetach(next);
        SetSize(b, Size(b) + kHeaderSize + Size(next));
        H(NextOf(b))->previous = b;
    }
    u32 prev = H(b)->previous;
    if (prev != 0 && !InUse(prev)) {
        TreeDetach(prev);
        SetSize(prev, Size(prev) + kHeaderSize + Size(b));
        H(NextOf(prev))->previous = prev;
        b = prev;
    }
    return b;
}

u32 Heap::TreeAddBlock() {
    // Region header {next, previous, size}, start sentinel, free block, end sentinel.
    u32* region = reinterpret_cast<u32*>(origin);
    // With originSize 4096 the start sentinel is at 12, the free block at 24 holds 4048 bytes and
    // the end sentinel is at 24 + 12 + 4048 = 4084. The end sentinel keeps size 0, which is where
    // walks over the blocks stop.
    region[0] = 0;
    region[1] = 0;
    region[2] = originSize;
    u32 start = 12;
    *H(start) = BlockHeader{0, kInUse, 0};
    u32 block = 24;
    *H(block) = BlockHeader{start, originSize - kRegionOverhead, 0};
    u32 end = originSize - kHeaderSize;
    *H(end) = BlockHeader{block, kInUse, 0};
    regions = 1;
    return block;
}

u32 Heap::TreeGrow(unsigned long long need) {
    // A heap has a single region, so this succeeds once and then fails until TreePurge or Assign
    // sets pending again.
    if (!pending || static_cast<unsigned long long>(originSize) < need + kRegionOverhead) {
        return 0;
    }
    pending = false;
    return TreeAddBlock();
}

// ---------------------------------------------------------------- extraction

u32 Heap::TreeExtract(u32 need) {
    // The latest free block is taken even if the tree holds a closer fit.
    if (lastFreeNode != 0 && Size(lastFreeNode) >= need) {
        u32 b = lastFreeNode;
        lastFreeNode = 0;
        return b;
    }
    u32 n = LowerBound(need);
    if (n == 0) return 0;
    // With other blocks in the ring, ringPrev is a ring member and unlinks without touching the
    // tree; in a ring of one it is the node itself.
    u32 b = N(n).ringPrev;
    TreeDetach(b);
    return b;
}

u32 Heap::TreeExtractAligned(u32 need, u32 alignment) {
    if (lastFreeNode != 0 && Fits(Size(lastFreeNode), need, Pad(lastFreeNode, alignment))) {
        u32 b = lastFreeNode;
        lastFreeNode = 0;
        return b;
    }
    for (u32 n = LowerBound(need); n != 0; n = Successor(n)) {
        // A pad is smaller than the alignment, so a block this large fits at any address: for need
        // 100 and alignment 64, that is from 168 bytes up. Whether a smaller one fits depends on
        // its address, so each ring member is tried.
        if (u64(Size(n)) > u64(need) + alignment) {
            u32 b = N(n).ringPrev;
            TreeDetach(b);
            return b;
        }
        u32 m = n;
        do {
            if (Fits(Size(m), need, Pad(m, alignment))) {
                TreeDetach(m);
                return m;
            }
            m = N(m).ringNext;
        } while (m != n);
    }
    return 0;
}

u32 Heap::TreeFirstLast(u32 need, bool first) {
    return TreeFirstLastAligned(need, 4, first);
}

u32 Heap::TreeFirstLastAligned(u32 need, u32 alignment, bool first) {
    u32 best = 0;
    // Offsets grow with addresses, so comparing them finds the lowest or highest block. The tree
    // is ordered by size alone, which is why the loop below has to visit all blocks that are large
    // enough.
    auto consider = [&](u32 b) {
        if (Fits(Size(b), need, Pad(b, alignment)) && (best == 0 || (first ? b < best : b > best))) best = b;
    };
    if (lastFreeNode != 0) consider(lastFreeNode);
    for (u32 n = LowerBound(need); n != 0; n = Successor(n)) {
        u32 m = n;
        do {
            consider(m);
            m = N(m).ringNext;
        } while (m != n);
    }
    if (best != 0) TreeDetach(best);
    return best;
}

void* Heap::FinishAlloc(u32 b, u32 need) {
    // A rest too small for a header and 20 bytes stays with the allocation: for need 100, a block
    // of 128 goes out whole, while one of 132 leaves a free block of 20.
    if (Size(b) >= need + kSplitSlack) {
        TreeAttach(SplitBlock(b, need));
    }
    BlockHeader* h = H(b);
    h->sizeAndFlags |= kInUse;
    h->owner = treeTag;
    AddUsedTree(Size(b) + kHeaderSize);
    return DataOf(b);
}

void* Heap::AlignAndFinish(u32 b, u32 pad, u32 need) {
    if (pad != 0) {
        // A pad below 32 has no room for a block of its own and is given to the preceding block. A
        // larger one becomes a free block: a pad of 48 keeps 36 bytes, and the 12-byte header
        // after it ends where the aligned data begins.
        if (pad < 32) {
            b = ShiftBlock(b, pad);
        } else {
            u32 back = SplitBlock(b, pad - kHeaderSize);
            TreeAttach(b);
            b = back;
        }
    }
    return FinishAlloc(b, need);
}

// ---------------------------------------------------------------- allocation

void* Heap::AllocDirect(unsigned size) { return TreeAlloc(size); }

void Heap::FreeDirect(void* p) {
    // Chunks go straight back to the tree, past the tag check in FreeOwned.
    if (p != nullptr && Owns(p)) TreeFree(p);
}

void* Heap::TreeAlloc(unsigned long size) {
    if (size > kMaxRequest) return nullptr;
    u32 need = RoundRequest(size);
    HeapLockScope scope(treeLock);
    u32 b = TreeExtract(need);
    if (b == 0) b = TreeGrow(need);
    if (b == 0) return nullptr;
    return FinishAlloc(b, need);
}

void* Heap::TreeAllocAligned(unsigned long size, unsigned alignment) {
    alignment = NormaliseAlignment(alignment);
    if (alignment <= 4) return TreeAlloc(size);
    if (size > kMaxRequest || alignment > kMaxRequest) return nullptr;
    u32 need = RoundRequest(size);
    HeapLockScope scope(treeLock);
    // The block freed or split last, already aligned: the common reuse, as
    // TreeExtractAligned would take it, without a pad to place.
    if (u32 last = lastFreeNode; last != 0 && Pad(last, alignment) == 0 && Size(last) >= need) {
        lastFreeNode = 0;
        return FinishAlloc(last, need);
    }
    u32 b = TreeExtractAligned(need, alignment);
    // Asks for the whole alignment, which exceeds any pad, because the real pad is known only once
    // the block exists. The sum may pass 4 GB, hence 64 bits.
    if (b == 0) b = TreeGrow(static_cast<unsigned long long>(need) + alignment);
    if (b == 0) return nullptr;
    return AlignAndFinish(b, Pad(b, alignment), need);
}

void* Heap::AllocFirstFit(unsigned long size) { return AllocFit(size, true); }

void* Heap::AllocLastFit(unsigned long size) { return AllocFit(size, false); }

void* Heap::AllocFit(unsigned long size, bool first) {
    if (size > kMaxRequest) return nullptr;
    u32 need = RoundRequest(size);
    HeapLockScope scope(treeLock);
    u32 b = TreeFirstLast(need, first);
    if (b == 0) b = TreeGrow(need);
    if (b == 0) return nullptr;
    // Last fit hands out the top of the block and keeps the rest filed.
    if (!first && Size(b) >= need + kSplitSlack) {
        // With 200 bytes and need 100, the front keeps 88 and the back has exactly 100, so
        // FinishAlloc splits no further.
        u32 back = SplitBlock(b, Size(b) - need - kHeaderSize);
        TreeAttach(b);
        b = back;
    }
    return FinishAlloc(b, need);
}

void* Heap::AllocFirstFit(unsigned long size, unsigned alignment) {
    return alignment <= 4 ? AllocFirstFit(size) : AllocFirstFitAligned(size, alignment);
}

void* Heap::AllocLastFit(unsigned long size, unsigned alignment) {
    return alignment <= 4 ? AllocLastFit(size) : AllocLastFitAligned(size, alignment);
}

void* Heap::AllocFirstFitAligned(unsigned long size, unsigned alignment) {
    return AllocFitAligned(size, alignment, true);
}

void* Heap::AllocLastFitAligned(unsigned long size, unsigned alignment) {
    return AllocFitAligned(size, alignment, false);
}

void* Heap::AllocFitAligned(unsigned long size, unsigned alignment, bool first) {
    alignment = NormaliseAlignment(alignment);
    if (size > kMaxRequest || alignment > kMaxRequest) return nullptr;
    u32 need = RoundRequest(size);
    HeapLockScope scope(treeLock);
    u32 b = TreeFirstLastAligned(need, alignment, first);
    if (b == 0) b = TreeGrow(static_cast<unsigned long long>(need) + alignment);
    if (b == 0) return nullptr;
    u32 pad = Pad(b, alignment);
    // Adds whole alignment steps to the pad: size 1000, need 100, alignment 64 and pad 20 give 880
    // / 64 = 13 steps, so the pad becomes 852 and 148 bytes remain.
    if (!first) {
        // The highest aligned position that still leaves need bytes. A shift
        // moves the header into the preceding block; a pad of 4..28 bytes
        // that only exists because of the stepping is fine either way.
        pad += alignment * ((Size(b) - pad - need) / alignment);
    }
    return AlignAndFinish(b, pad, need);
}

void* Heap::MemPoolAlloc(unsigned size) {
    if (size > kSmallBlockMax) return nullptr;
    // Size 20 gives (20 + 7) / 8 - 1 = 2, the pool set up with 24 bytes; size 0 shares pool 0 with
    // sizes 1 to 8.
    unsigned index = size == 0 ? 0 : (size + 7) / 8 - 1;
    MemoryPool& pool = pools[index];
    void* element = pool.Alloc();
    if (element == nullptr) return nullptr;
    // The tag takes the 4 bytes before the returned pointer, where a tree block has its owner
    // word, so FreeOwned can tell the two apart with one read.
    u32 tag = poolTagBase | index;
    std::memcpy(element, &tag, sizeof tag);
    return static_cast<u8*>(element) + 4;
}

// ---------------------------------------------------------------- free

void Heap::TreeFree(void* p) {
    HeapLockScope scope(treeLock);
    // Owns ran without the lock: Exit may have forgotten the block since.
    const u8* data = static_cast<const u8*>(p);
    // 36 is the lowest data offset in a region: region header, start sentinel and block header
    // take 12 bytes each.
    if (origin == nullptr || data < origin + 36 || data >= origin + originSize) return;
    u32 b = static_cast<u32>(data - origin) - kHeaderSize;
    if (!InUse(b)) return;  // already free: a double free must not corrupt the index
    SubUsedTree(Size(b) + kHeaderSize);
    H(b)->sizeAndFlags &= ~kInUse;
    H(b)->owner = 0;
    TreeAttach(CoalesceBlock(b));
}

void Heap::Free(void* p) {
    if (p == nullptr || !Owns(p)) return;
    FreeOwned(p);
}

// p must have passed Owns: a word other than treeTag is taken as a pool tag without a further
// check, its low 5 bits giving the pool.
void Heap::FreeOwned(void* p) {
    u32 word;
    std::memcpy(&word, static_cast<u8*>(p) - 4, sizeof word);
    if (word == treeTag) {
        TreeFree(p);
        return;
    }
    MemoryPool& pool = pools[word & 31u];
    u8* element = static_cast<u8*>(p) - 4;
    // The tag is cleared before pool.Free, after which another thread may hold the element and
    // have written a new tag.
    u32 none = 0;
    std::memcpy(element, &none, sizeof none);  // a second free no longer matches the tag
    pool.Free(element);
}

// ---------------------------------------------------------------- purge and exit

void Heap::Purge() {
    // Elements cached by threads keep their chunks: they go back first.
    if (PoolThreadCache::GetHeap() == this) PoolThreadCache::FlushAll();
    bool wasEnabled = poolsEnabled.exchange(false, std::memory_order_relaxed);
    // The pools are purged before the tree, since a chunk still held by a pool is a used block and
    // keeps the region from being wholly free.
    for (MemoryPool& pool : pools) {
        pool.Purge(nullptr);
    }
    TreePurge();
    poolsEnabled.store(wasEnabled, std::memory_order_relaxed);
}

void Heap::TreePurge() {
    HeapLockScope scope(treeLock);
    if (lastFreeNode != 0) {
        TreeFile(lastFreeNode);
        lastFreeNode = 0;
    }
    if (regions == 0) return;
    // One region per heap: it is wholly free when its first real block is free
    // and reaches the end sentinel.
    u32 start = 12;
    u32 first = NextOf(start);
    if (InUse(first) || Size(NextOf(first)) != 0) return;
    TreeDetach(first);
    // Pads that ShiftBlock gave to the start sentinel were counted as used; they end with the
    // region.
    if (InUse(start)) SubUsedTree(Size(start));
    regions = 0;
    pending = originSize != 0;
    ResetIndex();
}

void Heap::DeleteLastFreeNode() {
    HeapLockScope scope(treeLock);
    // Goes on only if the index is down to one tree node with no children and no ring members.
    if (lastFreeNode != 0 || smallFreeList.next != 0 || root == 0) return;
    if (N(root).left != 0 || N(root).right != 0 || N(root).ringNext != root) return;
    TreeDetach(root);
    regions = 0;
}

// ---------------------------------------------------------------- queries

void Heap::GetStatistics(unsigned& total, unsigned& used, unsigned& largestFree) {
    // Read before the tree lock: the thread caches' registry lock is taken
    // before pool and tree locks, never after.
    const u32 poolBytes = GetUsedPoolBytes();
    HeapLockScope scope(treeLock);
    total = totalSize;
    used = usedTreeBytes.load(std::memory_order_relaxed) + poolBytes;
    // lastFreeNode is not in the tree, so it is compared with the rightmost node, which has the
    // tree's largest size.
    u32 largest = lastFreeNode != 0 ? Size(lastFreeNode) : 0;
    if (root != 0) {
        u32 n = root;
        while (N(n).right != 0) n = N(n).right;
        if (Size(n) > largest) largest = Size(n);
    }
    u32 room = total > used ? total - used : 0;
    largestFree = largest < room ? largest : room;
}

namespace {
struct PoolCollect {
    Heap::AllocationInfo* out;
    unsigned capacity;
    unsigned* count;
};

bool MemPoolCollectCallback(void* element, unsigned bytes, void* user) {
    PoolCollect* c = static_cast<PoolCollect*>(user);
    if (*c->count < c->capacity && c->out != nullptr) {
        c->out[*c->count] = Heap::AllocationInfo{element, bytes, nullptr, 0, true};
    }
    // Counts beyond capacity too, so the result tells the caller how much room a full list needs.
    ++*c->count;
    return true;
}
}  // namespace

unsigned Heap::GetAllocations(AllocationInfo* out, unsigned capacity, bool withPools) {
    // Elements parked in thread caches are free but off their pools' free
    // lists: they go back first, as for a purge.
    if (withPools && PoolThreadCache::GetHeap() == this) PoolThreadCache::FlushAll();
    unsigned count = 0;
    {
        HeapLockScope scope(treeLock);
        if (regions != 0) {
            // Starts behind the start sentinel, whose size may have grown by shifted pads, and
            // stops at the size 0 of the end sentinel. Pool chunks are used tree blocks, so they
            // are listed here as well.
            for (u32 b = NextOf(12); Size(b) != 0; b = NextOf(b)) {
                if (!InUse(b)) continue;
                if (count < capacity && out != nullptr) {
                    out[count] = AllocationInfo{DataOf(b), Size(b), origin, originSize, false};
                }
                ++count;
            }
        }
    }
    if (withPools) {
        // The pools are walked without the tree lock: pool locks come first.
        PoolCollect collect{out, capacity, &count};
        for (MemoryPool& pool : pools) {
            pool.WalkAllocations(nullptr, &MemPoolCollectCallback, &collect, nullptr, nullptr);
        }
    }
    return count;
}

// ---------------------------------------------------------------- fork

void Heap::LockForFork() {
    // Pools come before the tree, the order in which a growing pool takes the locks. Holding them
    // all across the fork means that no other thread holds one at that moment, which the child
    // could never see released.
    for (MemoryPool& pool : pools) pool.LockForFork();
    treeLock.Lock();
}

void Heap::UnlockAfterFork() {
    treeLock.Unlock();
    for (MemoryPool& pool : pools) pool.UnlockAfterFork();
}

// ---------------------------------------------------------------- integrity

bool Heap::CheckTree(u32 n, u32 parent, u32 lo, u32 hi, int& blackHeight, unsigned& count) {
    if (n == 0) {
        blackHeight = 1;
        return true;
    }
    free_node& node = N(n);
    if ((node.parentAndBits & ~3u) != parent) return false;
    u32 size = Size(n);
    if (size <= kSmallBlockMax || size < lo || size > hi || InUse(n)) return false;
    if (IsRed(n) && (IsRed(node.left) || IsRed(node.right))) return false;
    // The ring: every member has the node's size and is marked as a ring member.
    ++count;
    u32 prev = n;
    for (u32 m = node.ringNext; m != n; m = N(m).ringNext) {
        if (Size(m) != size || N(m).parentAndBits != kRingMember || N(m).ringPrev != prev || InUse(m)) return false;
        prev = m;
        // A block takes at least 32 bytes with its header, so a higher count means that the links
        // run in a circle.
        if (++count > (originSize / 32) + 1) return false;
    }
    if (node.ringPrev != prev) return false;
    int lh = 0, rh = 0;
    // The bounds leave out the node's own size, because equal sizes belong in its ring.
    if (!CheckTree(node.left, n, lo, size - 1, lh, count)) return false;
    if (!CheckTree(node.right, n, size + 1, hi, rh, count)) return false;
    if (lh != rh) return false;
    blackHeight = lh + (IsRed(n) ? 0 : 1);
    return true;
}

bool Heap::CheckIntegrity() {
    HeapLockScope scope(treeLock);
    // Free blocks are counted through the index here and again by walking the headers below; the
    // two totals must agree, as must the used bytes and their counter.
    unsigned indexed = 0;
    if (root != 0 && IsRed(root)) return false;
    int bh = 0;
    if (!CheckTree(root, 0, 0, 0xFFFFFFFFu, bh, indexed)) return false;
    unsigned small = 0;
    u32 prev = 0;
    for (u32 s = S(0).next; s != 0; s = S(s).next) {
        if (S(s).prev != prev || Size(s) > kSmallBlockMax || InUse(s)) return false;
        prev = s;
        if (++small > originSize / 32 + 1) return false;
    }
    if (S(0).prev != prev) return false;
    if (lastFreeNode != 0) ++indexed;
    indexed += small;
    if (regions == 0) {
        return indexed == 0 && usedTreeBytes.load() == 0;
    }
    unsigned freeBlocks = 0;
    // Shifted pads in the start sentinel belong to the used total, as AddUsedTree counted them.
    u64 used = InUse(12) ? Size(12) : 0;
    u32 before = 12;
    bool previousFree = false;
    u32 b = NextOf(12);
    for (; Size(b) != 0; b = NextOf(b)) {
        if (H(b)->previous != before || (Size(b) & 3u) != 0 || Size(b) < kMinBlockSize) return false;
        if (b >= originSize) return false;
        if (InUse(b)) {
            // The owner word lies directly before the data, so a write just below an allocation
            // shows up here.
            if (H(b)->owner != treeTag) return false;
            used += Size(b) + kHeaderSize;
            previousFree = false;
        } else {
            if (previousFree) return false;  // two free neighbours must have been merged
            ++freeBlocks;
            previousFree = true;
        }
        before = b;
    }
    if (b != originSize - kHeaderSize || H(b)->previous != before || !InUse(b)) return false;
    return freeBlocks == indexed && used == usedTreeBytes.load();
}
