#include "effects/WaterfallShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(WaterfallShader)

void WaterfallShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void WaterfallShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
