#include "effects/SimpleShader2.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SimpleShader2)

void SimpleShader2::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SimpleShader2::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
