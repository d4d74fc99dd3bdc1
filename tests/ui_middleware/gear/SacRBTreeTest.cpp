/*
 * Checks the red-black tree against std::set, and the map from the same header for its handling of
 * duplicate keys. After every step of a seeded random run the whole tree is walked: colours, black
 * heights, parent links, the header node's end pointers and the order in both directions must fit
 * a shadow set. Memory hooks record live allocations, so that a test can check that a tree or map
 * has freed them all once its scope ends.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/gear/SacRBTree.h"

namespace {

using VeskGear::SacMap;
using VeskGear::SacRBTree;
using VeskGear::SacRBTreeBase;
using Node = SacRBTreeBase::TreeNodeBase;
using Set = SacRBTree<int, int>;

// Black height of a subtree; fails on a red node with a red child or
// unequal black heights; checks parent links.
int BlackHeight(const Node* node, const Node* parent) {
    // An empty subtree counts as 1, so a lone black node gives 2 and a lone red one 1. Each level
    // compares its two sides, which covers all paths without listing them.
    if (node == nullptr) return 1;
    EXPECT_EQ(node->parent, parent);
    if (node->colour == SacRBTreeBase::kRed) {
        EXPECT_TRUE(node->left == nullptr || node->left->colour == SacRBTreeBase::kBlack);
        EXPECT_TRUE(node->right == nullptr || node->right->colour == SacRBTreeBase::kBlack);
    }
    int left = BlackHeight(node->left, node);
    int right = BlackHeight(node->right, node);
    EXPECT_EQ(left, right);
    return left + (node->colour == SacRBTreeBase::kBlack ? 1 : 0);
}

void CheckTree(Set& tree, const std::set<int>& shadow) {
    ASSERT_EQ(tree.Size(), shadow.size());
    Node* header = tree.Header();
    // The header is not an element: it is the root's parent and the end position. Its red colour
    // sets it apart from the root, which must be black.
    EXPECT_EQ(header->colour, SacRBTreeBase::kRed);
    if (shadow.empty()) {
        EXPECT_EQ(tree.Root(), nullptr);
        // With no elements the header points at itself on both sides, which makes Begin equal End.
        EXPECT_EQ(header->left, header);
        EXPECT_EQ(header->right, header);
        return;
    }
    EXPECT_EQ(tree.Root()->colour, SacRBTreeBase::kBlack);
    BlackHeight(tree.Root(), header);
    EXPECT_EQ(*tree.Begin(), *shadow.begin());
    EXPECT_EQ(Node::Predecessor(header), header->right);
    auto it = shadow.begin();
    for (Set::Iterator walk = tree.Begin(); walk != tree.End(); ++walk, ++it) {
        ASSERT_NE(it, shadow.end());
        ASSERT_EQ(*walk, *it);
    }
    EXPECT_EQ(it, shadow.end());
    // And backwards from the header.
    auto back = shadow.rbegin();
    Set::Iterator walk = tree.End();
    // Counts steps instead of comparing with Begin, so a broken backward link cannot make the loop
    // run on.
    for (std::size_t i = 0; i < shadow.size(); ++i, ++back) {
        --walk;
        ASSERT_EQ(*walk, *back);
    }
}

TEST(SacRBTree, SeededRunAgainstStdSet) {
    vesk_test::MemoryHooks hooks;
    {
        Set tree;
        std::set<int> shadow;
        std::mt19937 rng(77);
        for (int step = 0; step < 1500; ++step) {
            int key = int(rng() % 400);
            // About two steps in three insert and the rest erase; with 400 possible keys, both
            // duplicates and misses come up often.
            if (rng() % 3 != 0) {
                auto ours = tree.Insert(key);
                bool inserted = shadow.insert(key).second;
                ASSERT_EQ(ours.second, inserted);
                ASSERT_EQ(*ours.first, key);
            } else {
                ASSERT_EQ(tree.Erase(key), shadow.erase(key));
            }
            CheckTree(tree, shadow);
            // A failed ASSERT in CheckTree leaves that function but not this loop, so the run has
            // to stop here itself.
            if (HasFatalFailure()) return;
        }
        for (int key = 0; key < 400; ++key) {
            EXPECT_EQ(tree.Find(key) != tree.End(), shadow.count(key) == 1) << key;
        }
        // Erase everything through iterators.
        for (Set::Iterator it = tree.Begin(); it != tree.End();) it = tree.Erase(it);
        CheckTree(tree, {});
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(SacRBTree, WalksAtTheEnds) {
    vesk_test::MemoryHooks hooks;
    Set tree;
    Node* header = tree.Header();
    EXPECT_EQ(Node::Successor(header), header);
    EXPECT_EQ(Node::Predecessor(header), header);
    EXPECT_EQ(tree.Begin(), tree.End());

    tree.Insert(5);  // the root is the last node and has no right child
    // With no right child, the successor is sought upwards, and from the root that climb must stop
    // at the header.
    EXPECT_EQ(Node::Successor(tree.Begin().GetNode()), header);
    EXPECT_EQ(Node::Predecessor(header), tree.Begin().GetNode());
    tree.Insert(3);
    tree.Insert(8);
    Node* last = header->right;
    EXPECT_EQ(Node::Successor(last), header);
    EXPECT_EQ(*Set::Iterator(Node::Predecessor(header)), 8);
    EXPECT_EQ(*tree.Begin(), 3);
}

TEST(SacMap, DuplicateKeepsTheFirstValue) {
    vesk_test::MemoryHooks hooks;
    {
        SacMap<unsigned short, int> map;
        auto first = map.Insert(7, 100);
        EXPECT_TRUE(first.second);
        auto again = map.Insert(7, 200);
        EXPECT_FALSE(again.second);
        // The second insert returns the position of the existing entry, and its value 200 is
        // dropped.
        EXPECT_EQ(again.first, first.first);
        EXPECT_EQ(again.first->second, 100);
        EXPECT_EQ(map.Size(), 1u);
        EXPECT_EQ(map.Find(7)->second, 100);
        EXPECT_EQ(map.Find(8), map.End());
        map.Insert(2, 1);
        map.Insert(9, 1);
        EXPECT_EQ(map.Begin()->first, 2);
    }
    EXPECT_TRUE(hooks.live.empty());
}

}  // namespace
