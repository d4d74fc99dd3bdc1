#include "effects/EyeLightPassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SurfaceSetUp.h"

HALC_FAMILY_SHADER(EyeLightPassShader)

namespace {
// The eye textures only: the batch draws with the stages the previous batch left.
constexpr SurfaceSlotUnit kEyeLightPassShaderBinds[] = {{0, 0}, {4, 1}, {1, 2}};
constexpr SurfaceSetUp kEyeLightPassShader{kEyeLightPassShaderBinds, 3, 0, nullptr, 0};
}  // namespace

void EyeLightPassShader::PreRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Bind(material, kEyeLightPassShader);
}

void EyeLightPassShader::PostRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::Unbind(material, kEyeLightPassShader);
}
