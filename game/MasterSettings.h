#pragma once
// The settings document built into the program: one line of XML without
// whitespace between elements (game/settings/MasterSettings.xml, embedded at
// build time by game/CMakeLists.txt), NUL-terminated. Only the Wii back buffer
// is read on this platform.
extern const char masterSettings[];
