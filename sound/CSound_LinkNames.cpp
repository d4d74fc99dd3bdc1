/*
 * Keeps names in a binary search tree ordered by strcmp, with nodes in one growable array that
 * link to each other by index, so moving the array leaves every link good. Add makes room first,
 * then descends from the root noting its path, and walks that path back up to relink and balance
 * each subtree. Copied names lie in a separate list of chunks that do not move, since nodes point
 * straight at the bytes.
 */
#include "sound/CSound_LinkNames.h"

#include <algorithm>
#include <cstring>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

namespace CSound {
namespace {

// An AVL tree of n < 2^32 nodes is under 1.45 log2(n + 2) high.
constexpr int kMaxDepth = 64;
constexpr u64 kChunkBytes = 1024;

// Subtracting instead of adding keeps the test from overflowing: with maxKept 1000 and bytes 600,
// a kept of 400 passes and 401 fails.
bool MayTake(u64 bytes, u64 kept, u64 maxKept) {
    return bytes <= maxKept && kept <= maxKept - bytes && ScratchArena::DefaultHeapHasRoom(bytes);
}

}  // namespace

CLinkNames::~CLinkNames() { Clear(); }

void CLinkNames::Clear() {
    if (m_nodes != nullptr) MemoryAllocation::Free(m_nodes, true);
    m_nodes = nullptr;
    while (m_chunks != nullptr) {
        // The link lies inside the block being freed, so it is read first.
        Chunk* next = m_chunks->next;
        MemoryAllocation::Free(m_chunks, true);
        m_chunks = next;
    }
    m_size = m_capacity = 0;
    m_root = kNone;
}

u32 CLinkNames::Find(const char* name) const {
    u32 node = m_root;
    while (node != kNone) {
        const int c = std::strcmp(name, m_nodes[node].name);
        if (c == 0) return m_nodes[node].value;
        node = c < 0 ? m_nodes[node].left : m_nodes[node].right;
    }
    return kNone;
}

// `kept` must already include the present node block, because growing swaps its bytes for those of
// the new one.
bool CLinkNames::Reserve(u32 count, u64& kept, u64 maxKept) {
    const u64 wanted = u64(m_size) + count;
    if (wanted <= m_capacity) return true;
    if (wanted >= kMissing) return false;
    // Doubling keeps moves rare: a fifth name on a capacity of 4 gives 8 nodes, and kept rises
    // from 96 to 192 bytes. The cap keeps node indices clear of kNone.
    const u64 capacity = std::min<u64>(std::max<u64>(wanted, u64(m_capacity) * 2), kMissing - 1);
    const u64 bytes = capacity * kNodeBytes;
    const u64 old = u64(m_capacity) * kNodeBytes;
    // Both blocks are held while the nodes move.
    if (!MayTake(bytes, kept - old, maxKept)) return false;
    Node* nodes = static_cast<Node*>(MemoryAllocation::TryAlloc((unsigned long)bytes, 8));
    if (nodes == nullptr) return false;
    if (m_size != 0) std::memcpy(nodes, m_nodes, size_t(m_size) * sizeof(Node));
    if (m_nodes != nullptr) MemoryAllocation::Free(m_nodes, true);
    m_nodes = nodes;
    m_capacity = u32(capacity);
    kept = kept - old + bytes;
    return true;
}

const char* CLinkNames::CopyName(const char* name, u64& kept, u64 maxKept) {
    const u64 length = std::strlen(name) + 1;
    if (m_chunks == nullptr || m_chunks->size - m_chunks->used < length) {
        // A name longer than a chunk gets one of exactly its own length; whatever was left in the
        // previous chunk stays unused.
        const u64 size = std::max(kChunkBytes, length);
        const u64 bytes = sizeof(Chunk) + size;
        if (!MayTake(bytes, kept, maxKept)) return nullptr;
        Chunk* chunk = static_cast<Chunk*>(MemoryAllocation::TryAlloc((unsigned long)bytes, 8));
        if (chunk == nullptr) return nullptr;
        *chunk = Chunk{m_chunks, 0, size};
        m_chunks = chunk;
        kept += bytes;
    }
    // The text starts right behind the chunk's header.
    char* copy = reinterpret_cast<char*>(m_chunks + 1) + m_chunks->used;
    std::memcpy(copy, name, size_t(length));
    m_chunks->used += length;
    return copy;
}

bool CLinkNames::Add(const char* name, u32 value, bool copy, u64& kept, u64 maxKept) {
    if (!Reserve(1, kept, maxKept)) return false;
    if (copy && (name = CopyName(name, kept, maxKept)) == nullptr) return false;
    u32 path[kMaxDepth];
    bool leftOf[kMaxDepth];
    int depth = 0;
    for (u32 node = m_root; node != kNone && depth < kMaxDepth; ++depth) {
        const bool left = std::strcmp(name, m_nodes[node].name) < 0;
        path[depth] = node;
        leftOf[depth] = left;
        node = left ? m_nodes[node].left : m_nodes[node].right;
    }
    const u32 added = m_size++;
    m_nodes[added] = Node{name, value, kNone, kNone, 1};
    u32 child = added;
    // From the deepest parent up, each subtree may get a new root, which the next round links into
    // its parent. In an empty tree the loop does not run and the new node becomes the root.
    for (int d = depth - 1; d >= 0; --d) {
        (leftOf[d] ? m_nodes[path[d]].left : m_nodes[path[d]].right) = child;
        child = Balance(path[d]);
    }
    m_root = child;
    return true;
}

void CLinkNames::Update(u32 node) {
    m_nodes[node].height = 1 + std::max(Height(m_nodes[node].left), Height(m_nodes[node].right));
}

// The right child must exist. The old top is updated before the new one, whose height now depends
// on it.
u32 CLinkNames::RotateLeft(u32 node) {
    const u32 up = m_nodes[node].right;
    m_nodes[node].right = m_nodes[up].left;
    m_nodes[up].left = node;
    Update(node);
    Update(up);
    return up;
}

u32 CLinkNames::RotateRight(u32 node) {
    const u32 up = m_nodes[node].left;
    m_nodes[node].left = m_nodes[up].right;
    m_nodes[up].right = node;
    Update(node);
    Update(up);
    return up;
}

u32 CLinkNames::Balance(u32 node) {
    Update(node);
    Node& n = m_nodes[node];
    if (Height(n.left) > Height(n.right) + 1) {
        // An inner grandchild that is the taller one needs two turns: adding c, a, b leaves b
        // under a, so a turns left first, then c turns right and b ends on top.
        if (Height(m_nodes[n.left].left) < Height(m_nodes[n.left].right)) n.left = RotateLeft(n.left);
        return RotateRight(node);
    }
    if (Height(n.right) > Height(n.left) + 1) {
        if (Height(m_nodes[n.right].right) < Height(m_nodes[n.right].left)) n.right = RotateRight(n.right);
        return RotateLeft(node);
    }
    return node;
}

}  // namespace CSound
