#pragma once
// Texels of stages sampled by their level of detail (FastStage::lod), a
// group of pixels at once, for the fast path's row shading (GXShadeRows.h).
// LodSampler<N> works a group of N lanes; where no specialisation exists
// (kOn false) the shading samples pixel by pixel with Sample() instead.
// The eight-lane one is in GXShadeLodAvx2.h. Internal linkage, as the rest
// of the shading, so each target's copy stays its own.
#include "platform/gx/GXContext.h"

namespace gxi {

namespace {

template <u32 N>
struct LodSampler {
    static constexpr bool kOn = false;
};

}  // namespace

}  // namespace gxi
