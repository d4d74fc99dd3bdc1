#pragma once
// A formatted text: a tree of runs, each with its own text and the font
// information it is drawn with; a run's text comes before its children's, so
// nested formatting is a run's children. The root is an empty run that the
// tree owns along with every run below it.
#include <cstddef>
#include <memory>
#include <vector>

#include "base/core/String.h"
#include "engine/text/Formatter.h"

class FormatTextTree {
public:
    class Run {
    public:
        const String& GetText() const { return text; }
        const Formatter::FontInfo& GetFont() const { return font; }
        const Run* GetParent() const { return parent; }
        std::size_t GetChildCount() const { return children.size(); }
        // Null for an index out of range.
        const Run* GetChild(std::size_t index) const;

    private:
        friend class FormatTextTree;
        String text;
        Formatter::FontInfo font;
        Run* parent = nullptr;
        const FormatTextTree* tree = nullptr;
        std::vector<std::unique_ptr<Run>> children;
    };

    FormatTextTree();
    virtual ~FormatTextTree();
    FormatTextTree(const FormatTextTree&) = delete;
    FormatTextTree& operator=(const FormatTextTree&) = delete;

    const Run* GetRoot() const { return &root; }
    // Appends a run as the last child of `parent` (the root when null); null,
    // with nothing added, when `parent` belongs to another tree.
    const Run* AddRun(const Run* parent, const String& text, const Formatter::FontInfo& font);
    // The texts of every run in tree order.
    String GetText() const;
    // Runs below the root.
    std::size_t GetRunCount() const { return runCount; }
    // Drops every run below the root.
    void Clear();

private:
    Run root;
    std::size_t runCount = 0;
};
