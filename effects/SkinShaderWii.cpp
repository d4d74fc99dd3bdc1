#include "effects/SkinShaderWii.h"

#include "effects/CharacterSetUp.h"
#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(SkinShaderWii)

namespace {
// Coordinates 0 and 1 the vertex's, 2 the normal's; the skin lightmap and
// the skin rim lightmap.
constexpr std::array<SurfaceStage, CharacterSetUp::kStages> kSkinShaderWiiStages =
    CharacterSetUp::Stages({GX_TEXCOORD0, GX_TEXCOORD2, GX_TEXCOORD1, GX_TEXMAP4, GX_TEXMAP6});
}  // namespace

void SkinShaderWii::PreRender(const ShaderMaterial* material) const {
    CharacterSetUp::PreRender(material, 3, kSkinShaderWiiStages);
}

void SkinShaderWii::PostRender(const ShaderMaterial* material) const { CharacterSetUp::PostRender(material); }
