#include "effects/SimpleShader3.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SimpleShader3)

void SimpleShader3::PreRenderFlags(const ShaderMaterial*) {}

void SimpleShader3::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SimpleShader3::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
