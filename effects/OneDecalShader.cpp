/*
 * Draws a surface as one texture multiplied by a decal, both described by constant tables.
 * PreRender and PostRender pass the same description to SurfaceSetUpTable, so what is bound before
 * the draw is what gets unbound after it.
 */
#include "effects/OneDecalShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/OneDecalShaderMaterial.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(OneDecalShader)

namespace {
// The decal sits in the light map's slot and is applied as one (x 2).
constexpr SurfaceSlotUnit kOneDecalShaderBinds[] = {{0, 0}, {5, 1}};
// With the x 2 scale a decal value of 0.5 leaves the first texture unchanged: 2 x 0.5 = 1.
constexpr SurfaceStage kOneDecalShaderStages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0),
                                                  surface_stage::Modulate(GX_TEXCOORD1, GX_TEXMAP1, GX_CS_SCALE_2)};
constexpr SurfaceSetUp kOneDecalShader{kOneDecalShaderBinds, 2, 2, kOneDecalShaderStages, 2};
}  // namespace

void OneDecalShader::PreRender(const ShaderMaterial* material) const {
    const bool shadow = SurfaceSetUpTable::RendersShadows<OneDecalShaderMaterial>(material);
    SurfaceSetUpTable::PreRender(material, kOneDecalShader, shadow);
}

void OneDecalShader::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kOneDecalShader);
}
