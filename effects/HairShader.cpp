/*
 * Draws hair from one constant table: material slot 0 on unit 0, shown by a single texture stage.
 * The shared surface set-up code does the work for both calls.
 */
#include "effects/HairShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SurfaceSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(HairShader)

namespace {
constexpr SurfaceSlotUnit kHairShaderBinds[] = {{0, 0}};
constexpr SurfaceStage kHairShaderStages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0)};
constexpr SurfaceSetUp kHairShader{kHairShaderBinds, 1, 1, kHairShaderStages, 1};
}  // namespace

// The colour channels stay as the previous batch left them.
void HairShader::PreRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::PreRender(material, kHairShader, false);
}

// Reads the same table as PreRender, so a slot added there is released here without further
// change.
void HairShader::PostRender(const ShaderMaterial* material) const { SurfaceSetUpTable::Unbind(material, kHairShader); }
