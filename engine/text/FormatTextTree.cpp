#include "engine/text/FormatTextTree.h"

#include <string>
#include <utility>

const FormatTextTree::Run* FormatTextTree::Run::GetChild(std::size_t index) const {
    return index < children.size() ? children[index].get() : nullptr;
}

FormatTextTree::FormatTextTree() { root.tree = this; }

FormatTextTree::~FormatTextTree() { Clear(); }

const FormatTextTree::Run* FormatTextTree::AddRun(const Run* parent, const String& text,
                                                  const Formatter::FontInfo& font) {
    if (parent == nullptr) parent = &root;
    if (parent->tree != this) return nullptr;
    // The tree owns every run, so the one found here may be changed.
    Run* owner = const_cast<Run*>(parent);
    auto run = std::make_unique<Run>();
    run->text = text;
    run->font = font;
    run->parent = owner;
    run->tree = this;
    owner->children.push_back(std::move(run));
    ++runCount;
    return owner->children.back().get();
}

String FormatTextTree::GetText() const {
    // Walked with a list of its own: however deep the nesting, no recursion.
    std::string out = root.text.c_str();
    std::vector<const Run*> pending;
    for (std::size_t i = root.children.size(); i > 0; --i) pending.push_back(root.children[i - 1].get());
    while (!pending.empty()) {
        const Run* run = pending.back();
        pending.pop_back();
        out += run->text.c_str();
        for (std::size_t i = run->children.size(); i > 0; --i) pending.push_back(run->children[i - 1].get());
    }
    return String(out.c_str());
}

void FormatTextTree::Clear() {
    // Freed run by run, children taken out first, so a deep tree does not
    // unwind through nested destructors.
    std::vector<std::unique_ptr<Run>> pending = std::move(root.children);
    root.children.clear();
    while (!pending.empty()) {
        std::unique_ptr<Run> run = std::move(pending.back());
        pending.pop_back();
        for (auto& child : run->children) pending.push_back(std::move(child));
        run->children.clear();
    }
    runCount = 0;
}
