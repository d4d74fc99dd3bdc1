#pragma once
// System settings stand-in: language, aspect ratio, progressive scan, taken
// from the program's options (--language, --tv) with the console's defaults.
#include "platform/os/OSTypes.h"

// Status of the settings store: ready at once on the host.
constexpr s32 SC_STATUS_READY = 0;
constexpr s32 SC_STATUS_BUSY = 1;

// Languages (console codes).
constexpr u8 SC_LANG_JAPANESE = 0;
constexpr u8 SC_LANG_ENGLISH = 1;
constexpr u8 SC_LANG_GERMAN = 2;
constexpr u8 SC_LANG_FRENCH = 3;
constexpr u8 SC_LANG_SPANISH = 4;
constexpr u8 SC_LANG_ITALIAN = 5;
constexpr u8 SC_LANG_DUTCH = 6;
constexpr u8 SC_LANG_SIMP_CHINESE = 7;
constexpr u8 SC_LANG_TRAD_CHINESE = 8;
constexpr u8 SC_LANG_KOREAN = 9;

constexpr u8 SC_ASPECT_RATIO_4x3 = 0;
constexpr u8 SC_ASPECT_RATIO_16x9 = 1;

void SCInit();
s32 SCCheckStatus();
u8 SCGetLanguage();          // --language N (0..9), else English
u8 SCGetAspectRatio();       // SC_ASPECT_RATIO_4x3 by default
u8 SCGetProgressiveMode();   // 0 (off) by default

// Host additions for tests: override a setting (-1 = back to the default).
void SCHostSetAspectRatio(s32 ratio);
void SCHostSetProgressiveMode(s32 on);
// The next `calls` calls of SCCheckStatus report busy (the store is never
// busy unasked).
void SCHostSetBusyCalls(s32 calls);
