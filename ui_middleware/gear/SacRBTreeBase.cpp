/*
 * Links, unlinks and walks red-black tree nodes without knowing their values. The header closes
 * the tree into a ring: the root's parent is the header and the header's parent is the root, so
 * changing root by reference updates the header too. Between calls the root is black, no red node
 * has a red child, and every path from the root down to a null link passes the same number of
 * black nodes. Insertion and deletion first change the links, then restore these rules by
 * recolouring and rotating.
 */
#include "ui_middleware/gear/SacRBTreeBase.h"

#include <utility>

namespace VeskGear {

using Node = SacRBTreeBase::TreeNodeBase;

namespace {

// Lifts x's right child, which must exist, into x's place; the sorted order does not change.
void RotateLeft(Node* x, Node*& root) {
    Node* y = x->right;
    x->right = y->left;
    if (y->left != nullptr) y->left->parent = x;
    y->parent = x->parent;
    // The root is tested first because its parent is the header, whose left and right mean first
    // and last node, not children.
    if (x == root) {
        root = y;
    } else if (x == x->parent->left) {
        x->parent->left = y;
    } else {
        x->parent->right = y;
    }
    y->left = x;
    x->parent = y;
}

void RotateRight(Node* x, Node*& root) {
    Node* y = x->left;
    x->left = y->right;
    if (y->right != nullptr) y->right->parent = x;
    y->parent = x->parent;
    if (x == root) {
        root = y;
    } else if (x == x->parent->right) {
        x->parent->right = y;
    } else {
        x->parent->left = y;
    }
    y->right = x;
    x->parent = y;
}

Node* Minimum(Node* x) {
    while (x->left != nullptr) x = x->left;
    return x;
}

Node* Maximum(Node* x) {
    while (x->right != nullptr) x = x->right;
    return x;
}

bool IsBlack(const Node* x) {
    return x == nullptr || x->colour == SacRBTreeBase::kBlack;
}

}  // namespace

Node* Node::Successor(Node* node) {
    // Only the header of an empty tree has a null parent.
    if (node->parent == nullptr) return node;
    if (node->right != nullptr) return Minimum(node->right);
    Node* x = node;
    Node* y = x->parent;
    // Climbs until x is not a right child. If the root is the last node, it is also the header's
    // right, so the climb goes one step too far, to x = header and y = root; the final test
    // catches this.
    while (x == y->right) {
        x = y;
        y = y->parent;
    }
    // Climbing from the last node ends at the header: stay there.
    return x->right != y ? y : x;
}

Node* Node::Predecessor(Node* node) {
    if (node->parent == nullptr) return node;
    // The root is also its own grandparent, through the header, so only the header's red colour
    // tells the two apart. Its right is the last node, which makes stepping back from the end
    // work.
    if (node->colour == kRed && node->parent->parent == node) return node->right;  // the header
    if (node->left != nullptr) return Maximum(node->left);
    Node* x = node;
    Node* y = x->parent;
    while (x == y->left) {
        x = y;
        y = y->parent;
    }
    return y;
}

void SacRBTreeBase::Init() {
    // Red marks the header for Predecessor. No nodes are freed here.
    m_header.colour = kRed;
    m_header.parent = nullptr;
    m_header.left = &m_header;
    m_header.right = &m_header;
    m_count = 0;
}

void SacRBTreeBase::InternalInsertBase(Node* node, Node* parent, bool left) {
    if (parent == &m_header || left) {
        // For the first node, parent is the header, so this also sets the leftmost link.
        parent->left = node;
        if (parent == &m_header) {
            m_header.parent = node;
            m_header.right = node;
        } else if (parent == m_header.left) {
            m_header.left = node;
        }
    } else {
        parent->right = node;
        if (parent == m_header.right) m_header.right = node;
    }
    node->parent = parent;
    node->left = nullptr;
    node->right = nullptr;
    // A red node adds no black to any path, so the only rule it can break is that of a red parent.
    node->colour = kRed;
    InternalInsertRebalance(node);
}

void SacRBTreeBase::InternalInsertRebalance(Node* x) {
    Node*& root = m_header.parent;
    // A red parent cannot be the root, so the grandparent is a real node. The root check comes
    // first because the header above the root is itself red.
    while (x != root && x->parent->colour == kRed) {
        Node* grand = x->parent->parent;
        if (x->parent == grand->left) {
            Node* uncle = grand->right;
            if (uncle != nullptr && uncle->colour == kRed) {
                // With a red uncle, recolouring moves the conflict two levels up.
                x->parent->colour = kBlack;
                uncle->colour = kBlack;
                grand->colour = kRed;
                x = grand;
            } else {
                // An inner grandchild is first rotated to the outside, so that one rotation of the
                // grandparent finishes the work.
                if (x == x->parent->right) {
                    x = x->parent;
                    RotateLeft(x, root);
                }
                x->parent->colour = kBlack;
                grand->colour = kRed;
                RotateRight(grand, root);
            }
        } else {
            // Mirror image. Inserting 10, 20, 30 gets here with 30 under the red 20 and no uncle:
            // 20 turns black, 10 red, and the left rotation makes 20 the root.
            Node* uncle = grand->left;
            if (uncle != nullptr && uncle->colour == kRed) {
                x->parent->colour = kBlack;
                uncle->colour = kBlack;
                grand->colour = kRed;
                x = grand;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    RotateRight(x, root);
                }
                x->parent->colour = kBlack;
                grand->colour = kRed;
                RotateLeft(grand, root);
            }
        }
    }
    // Recolouring may have reached the root and made it red.
    root->colour = kBlack;
    ++m_count;
}

// Unlinks z and returns it for the caller to destroy. x is the child that moves up into the gap;
// as it may be null, its parent is tracked separately in xParent.
Node* SacRBTreeBase::FixupDelete(Node* z, Node*& root, Node*& leftmost, Node*& rightmost) {
    Node* y = z;
    Node* x = nullptr;
    Node* xParent = nullptr;
    if (y->left == nullptr) {
        x = y->right;
    } else if (y->right == nullptr) {
        x = y->left;
    } else {
        y = Minimum(y->right);  // z's successor takes z's place
        x = y->right;
    }
    // With two children, the successor is relinked into z's position instead of its value being
    // copied. Such a z is neither first nor last, so leftmost and rightmost need no change.
    if (y != z) {
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x != nullptr) x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z) {
            root = y;
        } else if (z->parent->left == z) {
            z->parent->left = y;
        } else {
            z->parent->right = y;
        }
        y->parent = z->parent;
        // The successor takes on the colour of its new position, and z carries the colour that
        // really leaves the tree.
        std::swap(y->colour, z->colour);
        y = z;  // y is now the node actually removed
    } else {
        xParent = y->parent;
        if (x != nullptr) x->parent = y->parent;
        if (root == z) {
            root = x;
        } else if (z->parent->left == z) {
            z->parent->left = x;
        } else {
            z->parent->right = x;
        }
        // When the only node goes, its parent is the header, so both ends point back to the header
        // as after Init.
        if (leftmost == z) leftmost = z->right == nullptr ? z->parent : Minimum(x);
        if (rightmost == z) rightmost = z->left == nullptr ? z->parent : Maximum(x);
    }
    // Losing a red node changes no black count. Otherwise paths through x are one black short.
    // Example: from a black 20 with black children 10 and 30, removing 10 turns 30 red and the
    // loop stops at the root.
    if (y->colour != kRed) {
        while (x != root && IsBlack(x)) {
            if (x == xParent->left) {
                // The sibling is never null, because its side still has the black node that x's
                // side lost.
                Node* w = xParent->right;
                // A red sibling is rotated away so that the cases below have a black one.
                if (w->colour == kRed) {
                    w->colour = kBlack;
                    xParent->colour = kRed;
                    RotateLeft(xParent, root);
                    w = xParent->right;
                }
                if (IsBlack(w->left) && IsBlack(w->right)) {
                    // Takes one black from the sibling's side too; the shortage then belongs to
                    // the parent.
                    w->colour = kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    // Turns the sibling's red inner child into an outer one for the final
                    // rotation.
                    if (IsBlack(w->right)) {
                        w->left->colour = kBlack;
                        w->colour = kRed;
                        RotateRight(w, root);
                        w = xParent->right;
                    }
                    // The rotation adds the missing black on x's side and keeps the subtree's top
                    // colour, so nothing above needs repair.
                    w->colour = xParent->colour;
                    xParent->colour = kBlack;
                    if (w->right != nullptr) w->right->colour = kBlack;
                    RotateLeft(xParent, root);
                    break;
                }
            } else {
                Node* w = xParent->left;
                if (w->colour == kRed) {
                    w->colour = kBlack;
                    xParent->colour = kRed;
                    RotateRight(xParent, root);
                    w = xParent->left;
                }
                if (IsBlack(w->right) && IsBlack(w->left)) {
                    w->colour = kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (IsBlack(w->left)) {
                        w->right->colour = kBlack;
                        w->colour = kRed;
                        RotateLeft(w, root);
                        w = xParent->left;
                    }
                    w->colour = xParent->colour;
                    xParent->colour = kBlack;
                    if (w->left != nullptr) w->left->colour = kBlack;
                    RotateRight(xParent, root);
                    break;
                }
            }
        }
        // A red x makes up for the lost black by turning black.
        if (x != nullptr) x->colour = kBlack;
    }
    return y;
}

}  // namespace VeskGear
