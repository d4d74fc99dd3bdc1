#pragma once
// The register width the fast pixel path shades with, chosen at run time
// from what the processor has; every width gives the same pixels.
#include "platform/os/OSTypes.h"

namespace gxi {

enum ShadeWidth : u8 {
    kShade128 = 0,  // SSE2, two pixels per register
    kShade256 = 1,  // AVX2, four
    kShade512 = 2,  // AVX-512BW, eight
};

// Caps the width (kShade512 by default); SetWideShading(false) caps it at kShade128.
void SetMaxShadeWidth(ShadeWidth width);
// The width used now: the cap, the processor and SetWideShading allowing.
ShadeWidth ShadeWidthInUse();

}  // namespace gxi
