#pragma once
// The hook for developer cheats. No cheat changes the game.
//
// Lacks, until the cheats work lands: reading the "Cheats" settings section,
// the on-screen log and the toggle chord (which never fires here).
class KvnCheats {
public:
    static void Init();
    static void Update(float dt);
    static void Render();
    static void Exit();
    static bool CheatToggleCallback(bool);

    static bool hasOnScreenLog;
};
