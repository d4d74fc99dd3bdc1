#pragma once
// The device's own video modes (EFB and XFB sizes, VI picture, copy filter).
#include "platform/gx/GXEnum.h"

extern const GXRenderModeObj NtscModeObj;
extern const GXRenderModeObj NtscMode169Obj;
extern const GXRenderModeObj PalModeObj;
extern const GXRenderModeObj PalMode169Obj;
extern const GXRenderModeObj EurgbModeObj;
extern const GXRenderModeObj EurgbMode169Obj;
extern const GXRenderModeObj NtscProgressiveModeObj;
extern const GXRenderModeObj NtscProgressiveMode169Obj;
extern const GXRenderModeObj PalProgressiveModeObj;
extern const GXRenderModeObj PalProgressiveMode169Obj;
