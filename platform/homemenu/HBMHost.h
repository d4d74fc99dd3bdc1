#pragma once
// Host-side additions to the HOME Menu stand-in, for tests and the front end.
#include <string>
#include <vector>

#include "platform/homemenu/HBM.h"

// The next HBMCalc after HBMCreate returns this choice (0..2) whatever the
// controllers do; one use. HBM_SELECT_NONE cancels it.
void HBMHostForceSelect(s32 select);

// Recording: while on, each call is appended by name ("HBMCalc"), in order.
void HBMHostStartRecording();
std::vector<std::string> HBMHostTakeRecording();

bool HBMHostIsCreated();
bool HBMHostIsSoundCreated();
// A copy of the record HBMCreate was given, as it is now (zeros when none).
HBMDataInfo HBMHostGetDataInfo();
BOOL HBMHostGetAdjustFlag();
// 0 .. 255 once HBMStartBlackOut ran, else 0.
u32 HBMHostGetBlackOutLevel();

// Layout of box i (0..2) in layout units, y up.
struct HBMHostBox {
    f32 left, right, bottom, top;
};
HBMHostBox HBMHostGetBox(s32 i);

// Back to the state before HBMCreate (tests).
void HBMHostReset();
