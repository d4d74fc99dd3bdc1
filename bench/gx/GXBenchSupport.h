#pragma once
// What every graphics benchmark starts from: a fresh processor drawing into
// 640 x 480 and copying all of it to a 640-wide display buffer.
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"

#include <vector>

inline void SetUpScreen640x480(std::vector<u8>& fifo) {
    GXHostReset();
    GXInit(fifo.data(), u32(fifo.size()));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, u16(GXSetDispCopyYScale(1.0f)));
}
