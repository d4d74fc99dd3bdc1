#include "effects/RimLightShaderWii.h"

#include "effects/CharacterSetUp.h"
#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(RimLightShaderWii)

namespace {
// Coordinates 0 and 1 the vertex's, 2 the normal's; the default lightmap
// and the rim lightmap.
constexpr std::array<SurfaceStage, CharacterSetUp::kStages> kRimLightShaderWiiStages =
    CharacterSetUp::Stages({GX_TEXCOORD0, GX_TEXCOORD2, GX_TEXCOORD1, GX_TEXMAP3, GX_TEXMAP5});
}  // namespace

void RimLightShaderWii::PreRender(const ShaderMaterial* material) const {
    CharacterSetUp::PreRender(material, 3, kRimLightShaderWiiStages);
}

void RimLightShaderWii::PostRender(const ShaderMaterial* material) const { CharacterSetUp::PostRender(material); }
