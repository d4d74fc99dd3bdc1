#include "engine/text/FontPageManager.h"

#include "engine/text/FontPage.h"

void FontPageManager::Exit() {
    while (!pages.empty()) {
        FontPage* page = pages.begin()->second;
        // The last reference destroys the page, which removes it from the map.
        while (!pages.empty() && pages.begin()->second == page) page->RemoveReference();
    }
}

void FontPageManager::Add(FontPage* page) { pages[page->GetName()] = page; }

void FontPageManager::Remove(const FontPage* page) {
    auto it = pages.find(page->GetName());
    if (it != pages.end() && it->second == page) pages.erase(it);
}
