/*
 * Sets up a two-texture surface from constant tables through SurfaceSetUpTable, with the shadow
 * chosen per material at each PreRender.
 */
#include "effects/SimpleShader2.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SimpleShader2Material.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(SimpleShader2)

namespace {
// Pairs of material slot and texture unit: slot 5, the light map, goes to unit 1, read below as
// GX_TEXMAP1. Because of the doubling, a light map value of 0.5 leaves the diffuse colour
// unchanged and 0.25 halves it.
constexpr SurfaceSlotUnit kSimpleShader2Binds[] = {{0, 0}, {5, 1}};
// The diffuse texture times the light map x 2.
constexpr SurfaceStage kSimpleShader2Stages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0),
                                                 surface_stage::Modulate(GX_TEXCOORD1, GX_TEXMAP1, GX_CS_SCALE_2)};
constexpr SurfaceSetUp kSimpleShader2{kSimpleShader2Binds, 2, 2, kSimpleShader2Stages, 2};
}  // namespace

void SimpleShader2::PreRender(const ShaderMaterial* material) const {
    const bool shadow = SurfaceSetUpTable::RendersShadows<SimpleShader2Material>(material);
    SurfaceSetUpTable::PreRender(material, kSimpleShader2, shadow);
}

void SimpleShader2::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kSimpleShader2);
}
