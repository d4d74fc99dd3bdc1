#pragma once
// The game's profile start-up outside the game, for `goals` and `profile
// book`: a disc root with the game's shortcuts, the workout catalogue and the
// localisation installed for the profile, the goals and lists scripts, and a
// current player. A fatal error (a missing script) exits 1 with its message.
#include "base/core/String.h"

namespace halctool {

class ProfileSession {
public:
    // False (after a one-line message) when the disc root is no folder.
    bool Open(const char* discRoot);
    // The flash folder (made when missing); before the first profile call.
    static void SetFlash(const char* folder);
    // The console clock reads noon of the day YYYYMMDD; false when the text
    // is no date.
    static bool SetToday(const char* yyyymmdd);
    ~ProfileSession();
};

}  // namespace halctool
