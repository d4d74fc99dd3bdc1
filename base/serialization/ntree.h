#pragma once
// An n-ary tree with two sentinels: head and feet are top-level siblings that
// bracket the real top-level nodes. Iterators walk in pre-order.
#include <cstddef>

template <class T>
struct tree_node {
    tree_node* parent = nullptr;
    tree_node* first_child = nullptr;
    tree_node* last_child = nullptr;
    tree_node* prev_sibling = nullptr;
    tree_node* next_sibling = nullptr;
    T data{};
};

template <class T>
class tree_iterator {
public:
    tree_iterator(tree_node<T>* n = nullptr) : node(n) {}
    T& operator*() const { return node->data; }
    // Pre-order: first child, else next sibling, else the next sibling of the
    // nearest ancestor that has one; null past the last node.
    tree_iterator& operator++() {
        if (node->first_child != nullptr) {
            node = node->first_child;
            return *this;
        }
        while (node != nullptr && node->next_sibling == nullptr) node = node->parent;
        if (node != nullptr) node = node->next_sibling;
        return *this;
    }
    bool operator!=(const tree_iterator& other) const { return node != other.node; }
    bool operator==(const tree_iterator& other) const { return node == other.node; }
    tree_node<T>* node;
};

template <class T>
class sibling_iterator {
public:
    sibling_iterator(tree_node<T>* n = nullptr) : node(n) {}
    T& operator*() const { return node->data; }
    sibling_iterator& operator++() {
        node = node->next_sibling;
        return *this;
    }
    bool operator!=(const sibling_iterator& other) const { return node != other.node; }
    operator tree_iterator<T>() const { return tree_iterator<T>(node); }
    tree_node<T>* node;
};

template <class T>
class ntree {
public:
    using node_type = tree_node<T>;
    using iterator = tree_iterator<T>;

    ntree() {
        head = new node_type();
        feet = new node_type();
        head->next_sibling = feet;
        feet->prev_sibling = head;
    }
    ~ntree() {
        clear();
        delete head;
        delete feet;
    }
    ntree(const ntree&) = delete;
    ntree& operator=(const ntree&) = delete;

    iterator begin() const { return iterator(head->next_sibling); }
    iterator end() const { return iterator(feet); }
    // The node after the subtree of it.
    iterator end(iterator it) const {
        for (node_type* n = it.node; n != nullptr; n = n->parent) {
            if (n->next_sibling != nullptr) return iterator(n->next_sibling);
        }
        return iterator(feet);
    }
    // A new top-level node before the first one.
    iterator insertAtHead(const T& data) {
        node_type* n = new node_type();
        n->data = data;
        n->prev_sibling = head;
        n->next_sibling = head->next_sibling;
        head->next_sibling->prev_sibling = n;
        head->next_sibling = n;
        return iterator(n);
    }
    // Appended as the parent's last child.
    iterator insert(const T& data, iterator parent) {
        node_type* p = parent.node;
        node_type* n = new node_type();
        n->data = data;
        n->parent = p;
        n->prev_sibling = p->last_child;
        if (p->last_child != nullptr) p->last_child->next_sibling = n;
        else p->first_child = n;
        p->last_child = n;
        return iterator(n);
    }
    // Unlinks the node and frees it with everything below it. The subtree is
    // walked with its own links, not by recursion: a tree as deep as its data
    // makes it never runs out of stack.
    void erase(iterator it) {
        node_type* n = it.node;
        if (n == nullptr || n == head || n == feet) return;
        if (n->prev_sibling != nullptr) n->prev_sibling->next_sibling = n->next_sibling;
        else if (n->parent != nullptr) n->parent->first_child = n->next_sibling;
        if (n->next_sibling != nullptr) n->next_sibling->prev_sibling = n->prev_sibling;
        else if (n->parent != nullptr) n->parent->last_child = n->prev_sibling;
        freeSubtree(n);
    }
    void eraseChildren(iterator it) {
        node_type* n = it.node;
        node_type* c = n->first_child;
        n->first_child = nullptr;
        n->last_child = nullptr;
        while (c != nullptr) {
            node_type* next = c->next_sibling;
            freeSubtree(c);
            c = next;
        }
    }
    void clear() {
        while (head->next_sibling != feet) erase(iterator(head->next_sibling));
    }
    bool hasChildren(iterator it) const { return it.node->first_child != nullptr; }
    unsigned children(iterator it) const {
        unsigned count = 0;
        for (node_type* c = it.node->first_child; c != nullptr; c = c->next_sibling) ++count;
        return count;
    }
    // The i-th child; null (an iterator on no node) when there are fewer.
    iterator child(iterator it, unsigned i) const {
        node_type* c = it.node->first_child;
        while (c != nullptr && i-- > 0) c = c->next_sibling;
        return iterator(c);
    }
    sibling_iterator<T> beginSiblings(iterator it) const { return sibling_iterator<T>(it.node->first_child); }
    sibling_iterator<T> endSiblings(iterator) const { return sibling_iterator<T>(nullptr); }

private:
    // Frees top and its descendants, children before parents, in steps
    // bounded by the node count (no recursion). top must be unlinked already.
    static void freeSubtree(node_type* top) {
        node_type* n = top;
        for (;;) {
            if (node_type* c = n->first_child) {
                n->first_child = c->next_sibling;
                n = c;
                continue;
            }
            node_type* up = n->parent;
            const bool done = n == top;
            delete n;
            if (done) return;
            n = up;
        }
    }

    node_type* head;
    node_type* feet;
};
