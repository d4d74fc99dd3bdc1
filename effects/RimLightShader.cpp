#include "effects/RimLightShader.h"

#include "effects/CharacterSetUp.h"
#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(RimLightShader)

namespace {
// As the console's variant: coordinates 0 and 1 the vertex's, 2 the
// normal's; the default lightmap and the rim lightmap.
constexpr std::array<SurfaceStage, CharacterSetUp::kStages> kRimLightShaderStages =
    CharacterSetUp::Stages({GX_TEXCOORD0, GX_TEXCOORD2, GX_TEXCOORD1, GX_TEXMAP3, GX_TEXMAP5});
}  // namespace

void RimLightShader::PreRender(const ShaderMaterial* material) const {
    CharacterSetUp::PreRender(material, 3, kRimLightShaderStages);
}

void RimLightShader::PostRender(const ShaderMaterial* material) const { CharacterSetUp::PostRender(material); }
