#pragma once
// The untyped part of the red-black tree. The header node's links mean
// left = leftmost, right = rightmost, parent = root; an empty tree has
// leftmost = rightmost = header, no root, count 0 and a red header. The red
// header whose parent's parent is itself is how the walk recognises the end.
#include <cstdint>

namespace VeskGear {

class SacRBTreeBase {
public:
    enum Colour : std::uint32_t { kRed = 0, kBlack = 1 };

    struct TreeNodeBase {
        TreeNodeBase() = default;
        // Copying a node copies only its colour.
        TreeNodeBase(const TreeNodeBase& other) : colour(other.colour) {}
        TreeNodeBase& operator=(const TreeNodeBase& other) {
            colour = other.colour;
            return *this;
        }

        TreeNodeBase* left = nullptr;
        TreeNodeBase* right = nullptr;
        TreeNodeBase* parent = nullptr;
        std::uint32_t colour = kBlack;

        // In-order neighbours. A node without parent (the header of an empty
        // tree) is returned unchanged; the walk past the last node ends at the
        // header, and the predecessor of the header is the rightmost node.
        static TreeNodeBase* Successor(TreeNodeBase* node);
        static TreeNodeBase* Predecessor(TreeNodeBase* node);
    };

    SacRBTreeBase() = default;
    SacRBTreeBase(const SacRBTreeBase&) = delete;
    SacRBTreeBase& operator=(const SacRBTreeBase&) = delete;

    // The empty state.
    void Init();

    // Links node as the left or right child of parent (left of the header:
    // the first node, root and both ends at once), red, then rebalances.
    void InternalInsertBase(TreeNodeBase* node, TreeNodeBase* parent, bool left);
    // Insert fix-up; paints the root black and counts the node.
    void InternalInsertRebalance(TreeNodeBase* node);
    // Unlinks node with the erase rebalancing and returns the node to destroy.
    static TreeNodeBase* FixupDelete(TreeNodeBase* node, TreeNodeBase*& root, TreeNodeBase*& leftmost,
                                     TreeNodeBase*& rightmost);

    std::uint32_t Count() const { return m_count; }
    TreeNodeBase* Header() { return &m_header; }
    const TreeNodeBase* Header() const { return &m_header; }
    TreeNodeBase* Root() const { return m_header.parent; }

protected:
    TreeNodeBase m_header;
    std::uint32_t m_count = 0;
};

}  // namespace VeskGear
