#pragma once
// The hook for developer cheats: switches listed in the settings section
// "Cheats", a chord callback and the on-screen log. No cheat changes the game:
// the switches are read and then dropped, and nothing calls the chord.
#include <vector>

#include "base/core/String.h"

class KvnCheats {
public:
    struct Entry {
        String name;
        bool enabled = false;
    };

    // Makes sure the registry exists and reads the settings' switches.
    static void Init();
    // The first call creates the on-screen log; later calls do nothing.
    static void Update(float dt);
    static void Render();
    static void Exit();
    // True in the frame in which "minus" is pressed while "2" is held, on any
    // controller.
    static bool CheatToggleCallback(bool);

    // The "Cheat" children of the "Cheats" section (all settings documents):
    // each needs both "name" and "enabled"; "true" in any case enables it.
    static void ReadSettings(std::vector<Entry>& out);

    static bool hasOnScreenLog;
};
