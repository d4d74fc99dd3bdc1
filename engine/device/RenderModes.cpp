/*
 * Builds the ten video modes from one helper, varying only the TV format, heights, picture
 * position and width. RenderDevice::ChooseRenderMode picks among them.
 */
#include "engine/device/RenderModes.h"

#include "platform/vi/VI.h"

namespace {

// Field rendering and anti-aliasing off, every sample at (6, 6), filter 8 8 10 12 10 8 8.
constexpr GXRenderModeObj Mode(u32 tvMode, u16 efbHeight, u16 xfbHeight, u16 x, u16 y, u16 width, u32 xfbMode) {
    // The VI height repeats the XFB height, so the picture is shown without further vertical
    // scaling.
    return GXRenderModeObj{tvMode,
                           640,
                           efbHeight,
                           xfbHeight,
                           x,
                           y,
                           width,
                           xfbHeight,
                           xfbMode,
                           0,
                           0,
                           {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                           {8, 8, 10, 12, 10, 8, 8}};
}

constexpr u32 kNtscInt = VI_TVMODE(VI_NTSC, VI_INTERLACE);
constexpr u32 kPalInt = VI_TVMODE(VI_PAL, VI_INTERLACE);
constexpr u32 kEurgbInt = VI_TVMODE(VI_EURGB60, VI_INTERLACE);
constexpr u32 kNtscProg = VI_TVMODE(VI_NTSC, VI_PROGRESSIVE);
constexpr u32 kEurgbProg = VI_TVMODE(VI_EURGB60, VI_PROGRESSIVE);

}  // namespace

// Each x origin centres the picture in 720 pixels: (720 - 670) / 2 = 25, and (720 - 686) / 2 = 17
// for the wide mode. Being constant expressions, these objects are ready before any dynamic
// initialisation.
const GXRenderModeObj NtscModeObj = Mode(kNtscInt, 456, 456, 25, 12, 670, VI_XFBMODE_DF);
const GXRenderModeObj NtscMode169Obj = Mode(kNtscInt, 456, 456, 17, 12, 686, VI_XFBMODE_DF);
// PAL renders the same 456 lines, and the display copy stretches them to 542.
const GXRenderModeObj PalModeObj = Mode(kPalInt, 456, 542, 27, 16, 666, VI_XFBMODE_DF);
const GXRenderModeObj PalMode169Obj = Mode(kPalInt, 456, 542, 19, 16, 682, VI_XFBMODE_DF);
const GXRenderModeObj EurgbModeObj = Mode(kEurgbInt, 456, 456, 25, 12, 670, VI_XFBMODE_DF);
const GXRenderModeObj EurgbMode169Obj = Mode(kEurgbInt, 456, 456, 17, 12, 686, VI_XFBMODE_DF);
// Progressive modes scan out a whole frame at a time, so they use the single-field XFB mode.
const GXRenderModeObj NtscProgressiveModeObj = Mode(kNtscProg, 480, 480, 25, 0, 670, VI_XFBMODE_SF);
const GXRenderModeObj NtscProgressiveMode169Obj = Mode(kNtscProg, 480, 480, 17, 0, 686, VI_XFBMODE_SF);
// Uses 60 Hz EURGB60 timing but keeps PAL's horizontal position and width.
const GXRenderModeObj PalProgressiveModeObj = Mode(kEurgbProg, 480, 480, 27, 0, 666, VI_XFBMODE_SF);
const GXRenderModeObj PalProgressiveMode169Obj = Mode(kEurgbProg, 480, 480, 19, 0, 682, VI_XFBMODE_SF);
