#pragma once
// The settings document built into the program: game/settings/MasterSettings.xml,
// embedded at build time (game/CMakeLists.txt), NUL-terminated.
extern const char masterSettings[];
