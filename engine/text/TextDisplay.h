#pragma once
// The engine's registry of fonts and formatted texts. In this program it is
// only set up at start-up and torn down at shutdown; every operation runs
// under its lock.
#include <map>
#include <set>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"
#include "platform/os/OSTypes.h"

class Font;
class FormatTextTree;

class TextDisplay : public Singleton<TextDisplay, 4> {
public:
    using SnapMode = u32;

    // Font pages up, then snap modes 2 and 4.
    void Init();
    // Deletes every font and formatted text; font pages down.
    void Exit();
    void EnableSnapMode(SnapMode mode);

    // Ownership passes to the display.
    void AddFont(const String& name, Font* font);
    void AddText(FormatTextTree* text);

    u32 GetSnapModes() const { return snapModes; }
    size_t GetFontCount() const { return fonts.size(); }
    size_t GetTextCount() const { return texts.size(); }

private:
    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };
    std::map<String, Font*, Less> fonts;
    std::set<FormatTextTree*> texts;
    u32 snapModes = 0;
    CriticalSection lock;
};
