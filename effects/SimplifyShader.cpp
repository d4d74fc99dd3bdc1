/*
 * Draws a material with one or two textures, choosing between two constant set-ups. PreRenderFlags
 * must run before PreRender, because the choice rests on the flag it stores.
 */
#include "effects/SimplifyShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/SurfaceSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(SimplifyShader)

namespace {
constexpr SurfaceSlotUnit kSimplifyBinds[] = {{0, 0}, {5, 1}};
constexpr SurfaceStage kSimplifyStages[] = {surface_stage::Texture(GX_TEXCOORD0, GX_TEXMAP0),
                                            surface_stage::Modulate(GX_TEXCOORD1, GX_TEXMAP1, GX_CS_SCALE_2)};
// The diffuse texture alone, or times the light map.
constexpr SurfaceSetUp kSimplifyPlain{kSimplifyBinds, 1, 1, kSimplifyStages, 1};
// Shares its arrays with kSimplifyPlain, whose counts of 1 stop before the light map entries; the
// diffuse entry must therefore stay first.
constexpr SurfaceSetUp kSimplifyLit{kSimplifyBinds, 2, 2, kSimplifyStages, 2};
}  // namespace

void SimplifyShader::PreRenderFlags(const ShaderMaterial* material) {
    hasLightMap = material != nullptr && material->GetTexture(5) != nullptr;
}

void SimplifyShader::PreRender(const ShaderMaterial* material) const {
    SurfaceSetUpTable::PreRender(material, hasLightMap ? kSimplifyLit : kSimplifyPlain, false);
    GXSetTevDirect(GXTevStageID(1));
}

void SimplifyShader::PostRender(const ShaderMaterial* material) const {
    // hasLightMap must not change between PreRender and here, or the table unbound would differ
    // from the one bound.
    SurfaceSetUpTable::Unbind(material, hasLightMap ? kSimplifyLit : kSimplifyPlain);
}
