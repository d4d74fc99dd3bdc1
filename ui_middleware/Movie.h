#pragma once
// One loaded movie of a player. Only what URL streams need so far: the core
// instance, the call depth and call error around calls into it, and one
// untimed play step. Lacks: loading, ticking, rendering, events and the rest
// of the movie's operations.
#include "ui_middleware/PlayerCoreTypes.h"

namespace vesk {

class Player;

class Movie {
public:
    Movie(Player* player, PC_Object* core) : m_player(player), m_core(core) {}

    Player* GetPlayer() const { return m_player; }
    PC_Object* GetCore() const { return m_core; }
    void SetCore(PC_Object* core) { m_core = core; }

    // Around every call into the core; the error is reset when the depth
    // returns to 0.
    void EnterCall() { ++m_callDepth; }
    void LeaveCall() {
        if (--m_callDepth == 0) m_callError = 0;
    }
    int GetCallDepth() const { return m_callDepth; }
    int GetCallError() const { return m_callError; }

    // One play step of the core (no elapsed time: one untimed step).
    int InternalTick(unsigned long elapsed, bool render, int frames);

private:
    Player* m_player;
    PC_Object* m_core;
    int m_callDepth = 0;
    int m_callError = 0;
};

}  // namespace vesk
