#pragma once
// A formatted text owned by the text display. This program creates none, so
// the tree carries nothing yet.
class FormatTextTree {
public:
    virtual ~FormatTextTree() = default;
};
