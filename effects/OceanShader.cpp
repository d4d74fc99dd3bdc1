#include "effects/OceanShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"
#include "engine/render/Camera.h"

HALC_FAMILY_SHADER(OceanShader)

void OceanShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void OceanShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
