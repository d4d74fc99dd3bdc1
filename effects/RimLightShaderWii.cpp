#include "effects/RimLightShaderWii.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(RimLightShaderWii)

void RimLightShaderWii::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void RimLightShaderWii::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
