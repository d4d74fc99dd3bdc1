#include "effects/SimpleShader1.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SimpleShader1)

void SimpleShader1::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SimpleShader1::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
