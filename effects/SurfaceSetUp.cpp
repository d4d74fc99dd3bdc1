/*
 * Turns a SurfaceSetUp table into pipeline state: textures first, then coordinates, then combiner
 * stages, and last the counts that switch them on. A shadow, when asked for, is appended behind
 * the table's own rows, so tables need no second version. Bind and Unbind also stand alone for
 * shaders that program their stages themselves.
 */
#include "effects/SurfaceSetUp.h"

#include "effects/MaterialSlotBinding.h"
#include "effects/ShaderUtil.h"
#include "effects/ShadowCaster.h"
#include "platform/gx/GX.h"

namespace {
constexpr unsigned kShadowUnit = 7;
}  // namespace

void SurfaceSetUpTable::Bind(const ShaderMaterial* material, const SurfaceSetUp& setUp) {
    for (unsigned i = 0; i < setUp.bindCount; ++i)
        MaterialSlotBinding::Bind(material, setUp.binds[i].slot, setUp.binds[i].unit);
}

void SurfaceSetUpTable::Unbind(const ShaderMaterial* material, const SurfaceSetUp& setUp) {
    for (unsigned i = 0; i < setUp.bindCount; ++i)
        MaterialSlotBinding::Unbind(material, setUp.binds[i].slot, setUp.binds[i].unit);
}

void SurfaceSetUpTable::PreRender(const ShaderMaterial* material, const SurfaceSetUp& setUp, bool shadow) {
    Bind(material, setUp);
    for (unsigned c = 0; c < setUp.coordSets; ++c) SurfaceStageTable::CoordFromSet(c, c);
    SurfaceStageTable::Apply(setUp.stages, setUp.stageCount);
    unsigned coords = setUp.coordSets;
    unsigned stages = setUp.stageCount;
    if (shadow) {
        // The shadow target seen from the light: the projective matrix maps
        // object positions to its texture coordinates (divided by w).
        ShaderUtil::SetupProjectiveTextureMatrix(ShadowCaster::GetProjectiveMatrix(), GX_TEXMTX0);
        // The shadow takes the first free coordinate and stage. With 3 coordinate sets and 3
        // stages it uses coordinate 3 and stage 3, and both counts become 4.
        GXSetTexCoordGen2(GXTexCoordID(coords), GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
        const SurfaceStage row = surface_stage::Modulate(GXTexCoordID(coords), GXTexMapID(kShadowUnit), GX_CS_SCALE_1);
        SurfaceStageTable::Apply(&row, 1, stages);
        ++coords;
        ++stages;
    }
    GXSetNumTexGens(u8(coords));
    GXSetNumTevStages(u8(stages));
    // Stage 0 may still be indirect from an earlier shader, which would shift its texture lookup.
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumIndStages(0);
}
