#include "effects/WaterShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"
#include "engine/render/Camera.h"

HALC_FAMILY_SHADER(WaterShader)

void WaterShader::PreRenderFlags(const ShaderMaterial*) {}

void WaterShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void WaterShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
