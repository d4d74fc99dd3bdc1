/*
 * Draws a surface as diffuse x decal x light map by handing constant tables to SurfaceSetUpTable,
 * with a shadow stage when the material asks for one.
 */
#include "effects/TwoDecalsShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/TwoDecalsShaderMaterial.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(TwoDecalsShader)

namespace {
// As the three-map surface: diffuse, decal x 2, light map x 2.
constexpr SurfaceSlotUnit kTwoDecalsShaderBinds[] = {{0, 0}, {5, 1}, {1, 2}};
// The decal, on unit 2, is applied before the light map on unit 1. Each stage clamps, so diffuse
// 0.8 x decal 1.0 x 2 stops at 1, and a light of 0.25 then gives 0.5, not 0.8.
constexpr SurfaceStage kTwoDecalsShaderStages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0),
                                                   surface_stage::Modulate(GX_TEXCOORD2, GX_TEXMAP2, GX_CS_SCALE_2),
                                                   surface_stage::Modulate(GX_TEXCOORD1, GX_TEXMAP1, GX_CS_SCALE_2)};
constexpr SurfaceSetUp kTwoDecalsShader{kTwoDecalsShaderBinds, 3, 3, kTwoDecalsShaderStages, 3};
}  // namespace

void TwoDecalsShader::PreRender(const ShaderMaterial* material) const {
    const bool shadow = SurfaceSetUpTable::RendersShadows<TwoDecalsShaderMaterial>(material);
    SurfaceSetUpTable::PreRender(material, kTwoDecalsShader, shadow);
}

void TwoDecalsShader::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kTwoDecalsShader);
}
