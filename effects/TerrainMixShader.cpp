#include "effects/TerrainMixShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SurfaceSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(TerrainMixShader)

namespace {
constexpr SurfaceSlotUnit kTerrainMixBinds[] = {{0, 0}, {1, 1}, {5, 2}};
constexpr SurfaceSetUp kTerrainMixTextures{kTerrainMixBinds, 3, 0, nullptr, 0};
// "Diffuse1" x (1 - vertex alpha) + "Diffuse2" x vertex alpha, then the light
// map x 2. Channel 0 is read unlit: the lit shaders hand it back so.
constexpr SurfaceStage kTerrainMixStages[] = {
    {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_TEXC, GX_CC_ZERO, GX_CC_RASA, GX_CC_ZERO}, GX_CS_SCALE_1,
     GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVPREV},
    {GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASA, GX_CC_CPREV}, GX_CS_SCALE_1,
     GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEVPREV},
    surface_stage::Modulate(GX_TEXCOORD2, GX_TEXMAP2, GX_CS_SCALE_2),
};
}  // namespace

// Leaves the stages' direct mode as it finds it.
void TerrainMixShader::PreRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Bind(material, kTerrainMixTextures);
    for (unsigned c = 0; c < 3; ++c) SurfaceStageTable::CoordFromSet(c, c);
    GXSetNumChans(1);
    SurfaceStageTable::Apply(kTerrainMixStages, 3);
    GXSetNumTexGens(3);
    GXSetNumTevStages(3);
    GXSetNumIndStages(0);
}

void TerrainMixShader::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kTerrainMixTextures);
}
