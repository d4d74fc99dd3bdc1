#include "effects/EyeEnvPassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(EyeEnvPassShader)

namespace {
// The eye textures only: the batch draws with the stages the previous batch left.
constexpr SurfaceSlotUnit kEyeEnvPassShaderBinds[] = {{0, 0}, {4, 1}, {1, 2}};
constexpr SurfaceSetUp kEyeEnvPassShader{kEyeEnvPassShaderBinds, 3, 0, nullptr, 0};
}  // namespace

void EyeEnvPassShader::PreRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Bind(material, kEyeEnvPassShader);
}

void EyeEnvPassShader::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kEyeEnvPassShader);
}
