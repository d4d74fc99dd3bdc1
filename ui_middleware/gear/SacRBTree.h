/*
 * Keeps values sorted and unique: searching and node allocation happen here, while SacRBTreeBase
 * links and rebalances the untyped nodes. The inherited header is the sentinel: its parent is the
 * root, its left and right are the first and last nodes, and its address serves as End(). Two keys
 * count as equal when neither is less, so Compare must be a strict weak ordering.
 */
#pragma once
// Ordered unique container on the red-black tree: nodes are a TreeNodeBase
// followed by the value; keys ordered by Compare (less-than) through KeyOf.
#include <new>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/GearPair.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/SacRBTreeBase.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename T>
struct IsLessThanFunctor {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

// A KeyOf functor has to return a reference into the value, since Insert and KeyOfNode hold or
// pass on that reference.
struct IdentityFunctor {
    template <typename T>
    const T& operator()(const T& value) const {
        return value;
    }
};

struct Select1st {
    template <typename P>
    const auto& operator()(const P& pair) const {
        return pair.first;
    }
};

template <typename Value, typename Key, typename Interface = vesk::DefaultContainerInterface,
          typename Tag = TagMarker<0>, typename Compare = IsLessThanFunctor<Key>, typename KeyOf = IdentityFunctor>
class SacRBTree : public SacRBTreeBase {
public:
    struct Node : TreeNodeBase {
        explicit Node(const Value& v) : value(v) {}
        Value value;
    };

    class Iterator {
    public:
        Iterator() = default;
        explicit Iterator(TreeNodeBase* node) : m_node(node) {}
        // Valid only on an element: the header behind End() carries no value.
        Value& operator*() const { return static_cast<Node*>(m_node)->value; }
        Value* operator->() const { return &static_cast<Node*>(m_node)->value; }
        Iterator& operator++() {
            m_node = TreeNodeBase::Successor(m_node);
            return *this;
        }
        Iterator& operator--() {
            m_node = TreeNodeBase::Predecessor(m_node);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
        TreeNodeBase* GetNode() const { return m_node; }

    private:
        TreeNodeBase* m_node = nullptr;
    };

    explicit SacRBTree(Interface interface = Interface()) : m_interface(interface) { Init(); }
    ~SacRBTree() { Clear(); }

    // In an empty tree the header's left is the header itself, so Begin() equals End().
    Iterator Begin() { return Iterator(m_header.left); }
    Iterator End() { return Iterator(&m_header); }
    std::uint32_t Size() const { return m_count; }

    // Unique insertion: (the new element, true), or (the equal element, false)
    // with its value untouched.
    GearPair<Iterator, bool> Insert(const Value& value) {
        const Key& key = KeyOf()(value);
        TreeNodeBase* parent = &m_header;
        TreeNodeBase* x = m_header.parent;
        bool goLeft = true;
        while (x != nullptr) {
            parent = x;
            // An equal key goes right, which makes the equal element the predecessor of the free
            // slot. Inserting 10 where the root is 10 with right child 20 goes right, then left;
            // the predecessor of 20 is 10, which is not less than 10, so nothing is added.
            goLeft = m_less(key, KeyOfNode(x));
            x = goLeft ? x->left : x->right;
        }
        // The in-order predecessor of the insertion point must be less.
        TreeNodeBase* before = parent;
        if (goLeft) {
            // Left of the first node there is no predecessor to compare, so the key is new and
            // smallest. An empty tree also comes here, as parent and the header's left are then
            // both the header.
            if (parent == m_header.left) return {Iterator(Link(value, parent, true)), true};
            before = TreeNodeBase::Predecessor(parent);
        }
        if (m_less(KeyOfNode(before), key)) return {Iterator(Link(value, parent, goLeft)), true};
        return {Iterator(before), false};
    }

    Iterator Find(const Key& key) {
        TreeNodeBase* candidate = &m_header;
        TreeNodeBase* x = m_header.parent;
        while (x != nullptr) {
            // Remembers the smallest key not less than the wanted one. With root 20 and children
            // 10 and 30, a search for 25 ends with 30 as candidate, and 25 < 30 means the key is
            // absent.
            if (!m_less(KeyOfNode(x), key)) {
                candidate = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        if (candidate == &m_header || m_less(key, KeyOfNode(candidate))) return End();
        return Iterator(candidate);
    }

    // Returns the element after the erased one.
    Iterator Erase(Iterator position) {
        TreeNodeBase* node = position.GetNode();
        if (node == &m_header) return End();
        // Taken while the node is still linked. The other nodes are relinked, not copied, so their
        // iterators stay valid.
        TreeNodeBase* next = TreeNodeBase::Successor(node);
        TreeNodeBase* gone = FixupDelete(node, m_header.parent, m_header.left, m_header.right);
        Destroy(static_cast<Node*>(gone));
        // FixupDelete leaves the count alone, whereas insertion raises it in
        // InternalInsertRebalance.
        --m_count;
        return Iterator(next);
    }
    // 1 when the key was there, else 0.
    std::uint32_t Erase(const Key& key) {
        Iterator it = Find(key);
        if (it == End()) return 0;
        Erase(it);
        return 1;
    }

    void Clear() {
        InternalClear(m_header.parent);
        // InternalClear leaves the header pointing at destroyed nodes; this makes it an empty tree
        // again.
        Init();
    }

protected:
    static const Key& KeyOfNode(TreeNodeBase* node) { return KeyOf()(static_cast<Node*>(node)->value); }

    TreeNodeBase* Link(const Value& value, TreeNodeBase* parent, bool left) {
        void* memory = Private::Checked(m_interface.Alloc(sizeof(Node)), sizeof(Node));
        Node* node = new (memory) Node(value);
        InternalInsertBase(node, parent, left);
        return node;
    }

    void Destroy(Node* node) { m_interface.Destroy(node); }

    // Post order: left subtree, the node, then the right subtree.
    void InternalClear(TreeNodeBase* node) {
        while (node != nullptr) {
            InternalClear(node->left);
            // Read before the node is destroyed. Only left subtrees recurse, so the depth stays
            // within the tree's height.
            TreeNodeBase* right = node->right;
            Destroy(static_cast<Node*>(node));
            node = right;
        }
    }

    Interface m_interface;
    Compare m_less;
};

template <typename Key, typename Mapped, typename Interface = vesk::DefaultContainerInterface,
          typename Tag = TagMarker<0>, typename Compare = IsLessThanFunctor<Key>>
class SacMap : public SacRBTree<SacPair<const Key, Mapped>, Key, Interface, Tag, Compare, Select1st> {
    using Base = SacRBTree<SacPair<const Key, Mapped>, Key, Interface, Tag, Compare, Select1st>;

public:
    using Base::Base;
    using Base::Insert;
    // An existing key keeps its mapped value; the returned iterator gives access to it.
    GearPair<typename Base::Iterator, bool> Insert(const Key& key, const Mapped& mapped) {
        return Base::Insert(SacPair<const Key, Mapped>{key, mapped});
    }
};

}  // namespace VeskGear
