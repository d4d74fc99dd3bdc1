/*
 * Describes a one-texture surface as constant tables and leaves the GX work to SurfaceSetUpTable.
 */
#include "effects/SimpleShader1.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SimpleShader1Material.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(SimpleShader1)

namespace {
// Material slot 0 goes to unit 0, which the stage below reads as GX_TEXMAP0; change both together.
constexpr SurfaceSlotUnit kSimpleShader1Binds[] = {{0, 0}};
constexpr SurfaceStage kSimpleShader1Stages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0)};
constexpr SurfaceSetUp kSimpleShader1{kSimpleShader1Binds, 1, 1, kSimpleShader1Stages, 1};
}  // namespace

void SimpleShader1::PreRender(const ShaderMaterial* material) const {
    const bool shadow = SurfaceSetUpTable::RendersShadows<SimpleShader1Material>(material);
    SurfaceSetUpTable::PreRender(material, kSimpleShader1, shadow);
}

void SimpleShader1::PostRender(const ShaderMaterial* material) const {
    // Must name the table PreRender used, so the same slots are released.
    SurfaceSetUpTable::Unbind(material, kSimpleShader1);
}
