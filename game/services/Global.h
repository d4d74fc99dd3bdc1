#pragma once
// Program-wide region and title, set once by GameEnvironment::DiscoverSelf
// before the game application exists.
#include "base/core/String.h"

namespace Global {

// 32 characters, the region code ("EU", "US", other: Japan) first, blanks
// after. Assignable so tests can play other discs. Ours is "EU": the region
// the demo disc's data is made for (a "JP" text would demand Japanese data).
extern const char* REGION_STRING_WII;
// The build's own region text: "EU" followed by 30 blanks.
extern const char REGION_STRING_BUILD[33];

extern int GAME_REGION;  // 0 Europe, 1 US, 2 Japan
extern String GAME_TITLE;

}  // namespace Global
