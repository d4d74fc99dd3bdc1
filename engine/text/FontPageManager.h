#pragma once
// Font pages by name, each reference-counted; a page leaves the map when it
// is destroyed.
#include <map>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class FontPage;

class FontPageManager : public Singleton<FontPageManager, 4> {
public:
    void Init() {}
    // Drops references on each remaining page until it is destroyed.
    void Exit();

    // Lists a page under its name (the manager takes no reference).
    void Add(FontPage* page);
    void Remove(const FontPage* page);
    size_t GetCount() const { return pages.size(); }

private:
    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };
    std::map<String, FontPage*, Less> pages;
};
