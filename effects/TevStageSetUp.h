#pragma once
// One TEV stage's colour or alpha combiner in one call: d + ((1 - c) a + c b),
// the bias, the scale, clamped, into the output register.
#include "platform/gx/GX.h"

class TevStageSetUp {
public:
    static void Color(u32 stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                      GXTevScale scale = GX_CS_SCALE_1, GXTevRegID out = GX_TEVPREV, GXTevBias bias = GX_TB_ZERO) {
        GXSetTevColorIn(GXTevStageID(stage), a, b, c, d);
        GXSetTevColorOp(GXTevStageID(stage), GX_TEV_ADD, bias, scale, GX_TRUE, out);
    }
    static void Alpha(u32 stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d,
                      GXTevScale scale = GX_CS_SCALE_1, GXTevRegID out = GX_TEVPREV, GXTevBias bias = GX_TB_ZERO) {
        GXSetTevAlphaIn(GXTevStageID(stage), a, b, c, d);
        GXSetTevAlphaOp(GXTevStageID(stage), GX_TEV_ADD, bias, scale, GX_TRUE, out);
    }
};
