#include "effects/SkinShader.h"

#include "effects/CharacterSetUp.h"
#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(SkinShader)

namespace {
// Coordinate 0 the vertex's, 1 the normal's; the skin lightmap and the
// skin rim lightmap.
constexpr std::array<SurfaceStage, CharacterSetUp::kStages> kSkinShaderStages =
    CharacterSetUp::Stages({GX_TEXCOORD0, GX_TEXCOORD1, GX_TEXCOORD0, GX_TEXMAP4, GX_TEXMAP6});
}  // namespace

void SkinShader::PreRender(const ShaderMaterial* material) const {
    CharacterSetUp::PreRender(material, 2, kSkinShaderStages);
}

void SkinShader::PostRender(const ShaderMaterial* material) const { CharacterSetUp::PostRender(material); }
