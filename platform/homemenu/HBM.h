#pragma once
// HOME Menu library stand-in: a minimal overlay with the console library's
// calls and results. The data files it is handed are kept but never parsed;
// the menu is three boxes side by side (0 back to the game, 1 the console's
// menu, 2 reset) and one cursor per controller, drawn through platform/gx.
// Its sounds are silent.
//
// Layout units: the caller's orthographic projection spans x -304..304
// (-416..416 with the adjust flag, a 16:9 TV) and y -228..228, y up. A
// cursor in -1..1 (y down) lands at (x * half width, -y * 228).
#include "platform/os/OSTypes.h"
#include "platform/wpad/KPAD.h"

// HBMCalc and HBMGetSelectBtnNum results.
constexpr s32 HBM_SELECT_NONE = -1;
constexpr s32 HBM_SELECT_CLOSE = 0;  // B, HOME, or A on the first box
constexpr s32 HBM_SELECT_MENU = 1;   // return to the console's menu
constexpr s32 HBM_SELECT_RESET = 2;

constexpr u32 HBM_WORK_MEMORY_SIZE = 0x80000;
constexpr u32 HBM_SOUND_WORK_MEMORY_SIZE = 100096;

struct Vec2 {
    f32 x;
    f32 y;
};

// The set-up record of HBMCreate.
struct HBMDataInfo {
    void* layoutData;        // the language's layout archive
    void* speakerSoundData;  // "SpeakerSe.arc"
    void* messageData;       // "home.csv"
    void* configData;        // "config.txt"
    void* workMemory;
    int (*soundCallback)(int event, int number);
    s32 backgroundFlag;  // 1: an opaque backdrop of the menu's own
    s32 language;        // console language code
    s32 cursor;
    s32 messageFlag;
    u32 configSize;
    u32 workMemorySize;
    f32 frameTimeFactor;  // 1.0 at 60 Hz
    Vec2 adjust;          // 16:9 widening
    void* allocator;
};

// One controller as HBMCalc reads it; kpad null: no controller.
struct HBMController {
    const KPADStatus* kpad;
    Vec2 pos;  // the menu cursor, -1..1, y down
    u32 deviceType;
};

struct HBMControllerData {
    HBMController controllers[4];
};

// The record stays the caller's until HBMDelete and is read as it changes.
void HBMCreate(const HBMDataInfo* info);
void HBMDelete();
void HBMCreateSound(void* soundData, void* workMemory, u32 workMemorySize);
void HBMDeleteSound();
void HBMUpdateSound();
// Clears the last choice and the fade for a new showing.
void HBMInit();
// One frame of the menu: the first controller (0..3) with a fresh press of
// B or HOME closes it (0); A with its cursor over a box chooses that box;
// else HBM_SELECT_NONE. Also before HBMCreate; during the fade to black only
// a choice forced by the host hook (HBMHostForceSelect) is returned.
s32 HBMCalc(const HBMControllerData* data);
// The last non-negative HBMCalc result since HBMInit, else HBM_SELECT_NONE.
s32 HBMGetSelectBtnNum();
BOOL HBMIsReassignedControllers();
void HBMSetAdjustFlag(BOOL wide);
// Draws the menu with the caller's projection; changes the vertex format,
// matrix 0, channels, combiner, blending and depth mode.
void HBMDraw();
// The menu fades to black over the next 30 HBMCalc calls.
void HBMStartBlackOut();
