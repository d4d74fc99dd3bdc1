/*
 * Puts the pipeline into the state the character shaders draw with, and releases the textures
 * afterwards. One table of slots and units serves both PreRender and PostRender, so what is bound
 * is also what is unbound.
 */
#include "effects/CharacterSetUp.h"

#include "effects/ShaderUtil.h"
#include "platform/gx/GX.h"

namespace {
constexpr SurfaceSlotUnit kCharacterBinds[] = {{0, 0}, {3, 1}};
constexpr SurfaceSetUp kCharacterTextures{kCharacterBinds, 2, 0, nullptr, 0};
}  // namespace

void CharacterSetUp::PreRender(const ShaderMaterial* material, unsigned coords,
                               const std::array<SurfaceStage, kStages>& stages) {
    SurfaceSetUpTable::Bind(material, kCharacterTextures);
    ShaderUtil::SetupDynaicLightmapNormalMatrix();
    // With coords 3, coordinates 0 and 1 take vertex set 0 and coordinate 2 takes the normal. The
    // caller must pass at least 1, because coords - 1 names the last coordinate.
    for (unsigned c = 0; c + 1 < coords; ++c) SurfaceStageTable::CoordFromSet(c, 0);
    GXSetTexCoordGen2(GXTexCoordID(coords - 1), GX_TG_MTX2x4, GX_TG_NRM, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(u8(coords));
    GXSetNumChans(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    SurfaceStageTable::Apply(stages.data(), kStages);
    GXSetNumTevStages(u8(kStages));
    GXSetNumIndStages(0);
}

void CharacterSetUp::PostRender(const ShaderMaterial* material) {
    SurfaceSetUpTable::Unbind(material, kCharacterTextures);
}
