/*
 * Writes stage rows to the TEV, one row per stage, and routes vertex coordinate sets to texture
 * coordinates. It leaves the stage and coordinate counts alone, so rows take effect only as far as
 * the caller's counts reach.
 */
#include "effects/SurfaceStage.h"

#include "platform/gx/GX.h"

void SurfaceStageTable::Apply(const SurfaceStage* rows, unsigned count, unsigned first) {
    for (unsigned i = 0; i < count; ++i) {
        const SurfaceStage& s = rows[i];
        // Rows count from 0 but stages from `first`: a single row applied with first = 3 programs
        // stage 3 and leaves 0 to 2 as they were.
        const GXTevStageID stage = GXTevStageID(first + i);
        GXSetTevOrder(stage, s.coord, s.map, s.channel);
        GXSetTevColorIn(stage, s.color[0], s.color[1], s.color[2], s.color[3]);
        GXSetTevAlphaIn(stage, s.alpha[0], s.alpha[1], s.alpha[2], s.alpha[3]);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, s.scale, GX_TRUE, s.colorOut);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, s.alphaOut);
    }
}

void SurfaceStageTable::CoordFromSet(unsigned coord, unsigned set) {
    GXSetTexCoordGen2(GXTexCoordID(coord), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + set), GX_IDENTITY, GX_FALSE,
                      GX_PTIDENTITY);
}
