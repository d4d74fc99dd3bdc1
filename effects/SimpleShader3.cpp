#include "effects/SimpleShader3.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(SimpleShader3)

namespace {
// Diffuse on unit 0, light map on unit 1, decal on unit 2; the decal (set
// 2) is applied before the light map (set 1), both x 2.
constexpr SurfaceSlotUnit kSimpleShader3Binds[] = {{0, 0}, {5, 1}, {1, 2}};
constexpr SurfaceStage kSimpleShader3Stages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0),
                                                 surface_stage::Modulate(GX_TEXCOORD2, GX_TEXMAP2, GX_CS_SCALE_2),
                                                 surface_stage::Modulate(GX_TEXCOORD1, GX_TEXMAP1, GX_CS_SCALE_2)};
constexpr SurfaceSetUp kSimpleShader3{kSimpleShader3Binds, 3, 3, kSimpleShader3Stages, 3};
}  // namespace

void SimpleShader3::PreRenderFlags(const ShaderMaterial*) {}

void SimpleShader3::PreRender(const ShaderMaterial* material) const {
    const bool shadow = SurfaceSetUpTable::RendersShadows<SimpleShader3Material>(material);
    SurfaceSetUpTable::PreRender(material, kSimpleShader3, shadow);
}

void SimpleShader3::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kSimpleShader3);
}
