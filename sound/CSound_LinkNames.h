#pragma once
// The names the animation-link index has met, each with the entry it loaded
// or a mark that it has no link file: found in O(log n) by a balanced (AVL)
// tree whose nodes lie in one block, so a workout of s steps over n names
// costs s log n comparisons, and a name with no file is looked for on the
// disc once. Every block is a TryAlloc block counted in the caller's share;
// a name that cannot be taken is not remembered (nothing changes).
#include "platform/os/OSTypes.h"

namespace CSound {

class CLinkNames {
public:
    static constexpr u32 kNone = 0xFFFFFFFFu;     // Find: the name was never added
    static constexpr u32 kMissing = 0xFFFFFFFEu;  // the name has no link file
    static constexpr u64 kNodeBytes = 24;

    CLinkNames() = default;
    ~CLinkNames();
    CLinkNames(const CLinkNames&) = delete;
    CLinkNames& operator=(const CLinkNames&) = delete;

    // The value added for name, or kNone.
    u32 Find(const char* name) const;
    // Room for `count` more nodes without taking a block later; the block
    // is added to `kept`. False, nothing taken, when it would pass
    // `maxKept` or leave the default heap short of its reserve.
    bool Reserve(u32 count, u64& kept, u64 maxKept);
    // Adds a name not yet added. With `copy` the name's bytes are copied
    // into a block of the tree's own; without, they must outlive it. False,
    // nothing changed, under the same limits as Reserve.
    bool Add(const char* name, u32 value, bool copy, u64& kept, u64 maxKept);
    // Gives back every block; the caller's count is its own to reset.
    void Clear();
    u32 Size() const { return m_size; }

private:
    struct Node {
        const char* name;
        u32 value;
        u32 left;
        u32 right;
        u32 height;  // of the subtree; a leaf is 1
    };
    static_assert(sizeof(Node) == kNodeBytes);
    struct Chunk {
        Chunk* next;
        u64 used;
        u64 size;  // bytes after the header
    };

    u32 Height(u32 node) const { return node == kNone ? 0 : m_nodes[node].height; }
    void Update(u32 node);
    u32 RotateLeft(u32 node);
    u32 RotateRight(u32 node);
    u32 Balance(u32 node);
    const char* CopyName(const char* name, u64& kept, u64 maxKept);

    Node* m_nodes = nullptr;
    u32 m_size = 0;
    u32 m_capacity = 0;
    u32 m_root = kNone;
    Chunk* m_chunks = nullptr;  // the newest first
};

}  // namespace CSound
