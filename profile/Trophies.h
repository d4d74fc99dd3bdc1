#pragma once
// The trophy service: present for its callers; no trophy is ever unlocked
// (there is no online service to report to).
#include <vector>

#include "base/core/Singleton.h"
#include "base/threads/CriticalSection.h"

class Trophies : public Singleton<Trophies, 4> {
public:
    enum ETrophy : int { TROPHY_FIVE_GOALS = 2 };

    static void Install() { Instance(); }
    static void Exit() {}
    void UnlockTrophy(ETrophy) {}

private:
    std::vector<ETrophy> trophies;  // guarded by lock; nothing adds to it
    CriticalSection lock;
};
