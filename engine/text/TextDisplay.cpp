/*
 * Owns fonts by name and formatted texts by pointer, and changes both under one lock.
 */
#include "engine/text/TextDisplay.h"

#include "engine/text/Font.h"
#include "engine/text/FontPageManager.h"
#include "engine/text/FormatTextTree.h"

void TextDisplay::Init() {
    lock.Lock();
    FontPageManager::Instance()->Init();
    // EnableSnapMode takes the lock already held here, so the lock must let its holder enter
    // again.
    EnableSnapMode(2);
    EnableSnapMode(4);
    lock.Unlock();
}

void TextDisplay::Exit() {
    lock.Lock();
    for (auto& entry : fonts) delete entry.second;
    fonts.clear();
    for (FormatTextTree* text : texts) delete text;
    texts.clear();
    FontPageManager::Instance()->Exit();
    lock.Unlock();
}

void TextDisplay::EnableSnapMode(SnapMode mode) {
    lock.Lock();
    snapModes |= mode;
    lock.Unlock();
}

void TextDisplay::AddFont(const String& name, Font* font) {
    lock.Lock();
    auto it = fonts.find(name);
    if (it != fonts.end()) {
        // The map owns its fonts, so the one being replaced is deleted here.
        delete it->second;
        it->second = font;
    } else {
        fonts.emplace(name, font);
    }
    lock.Unlock();
}

void TextDisplay::AddText(FormatTextTree* text) {
    lock.Lock();
    // A set, so a text added twice is still deleted once.
    texts.insert(text);
    lock.Unlock();
}
