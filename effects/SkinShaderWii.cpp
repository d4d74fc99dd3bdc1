#include "effects/SkinShaderWii.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SkinShaderWii)

void SkinShaderWii::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SkinShaderWii::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
