#pragma once
// The fixed-function render states; the number is the state's cache index.
// Values are the graphics library's enumeration numbers.
#include "platform/os/OSTypes.h"

enum class RenderState : s32 {
    CullMode = 0,   // default 2, cull back faces
    ColorWrite,     // 1
    DepthTest,      // 1            group 0 (depth)
    DepthWrite,     // 1            group 0
    DepthFunc,      // 3, less or equal    group 0
    AlphaTest,      // 0            group 1 (alpha compare)
    AlphaFunc,      // 7, always    group 1
    AlphaRef,       // 128          group 1
    BlendMode,      // 0, none      group 2 (blend)
    BlendSrc,       // 4, source alpha     group 2
    BlendDst,       // 5, one minus source alpha   group 2
    Fog,            // 0, off       group 3 (fog)
    FogType,        // 0, none      group 3
    FogColor,       // 0, bytes R G B A from the top   group 3
    FogStart,       // 0.0 as its bit pattern   group 3
    FogEnd,         // 0.0 as its bit pattern   group 3
    Dither,         // 0
    ClipMode,       // 0, clipping on
};

constexpr s32 kRenderStateCount = 18;
