/*
 * Makes a texture coordinate from the vertex normal in two matrix steps. LoadMatrices fills the
 * given texture matrix and post-transform matrix 0, which Generate then names, so both need the
 * same textureMatrixId.
 */
#include "effects/SphereMapCoordinates.h"

#include "base/math/Matrix4Util.h"
#include "effects/TextureMatrixLoad.h"
#include "engine/render/RenderEngine.h"

void SphereMapCoordinates::LoadMatrices(u32 textureMatrixId) {
    const RenderEngine* engine = RenderEngine::Instance();
    const Matrix4 inverse = (engine->GetViewMatrix() * engine->GetWorldMatrix()).Inverse();
    // A flattened world has no inverse: identity keeps the coordinate finite.
    const Matrix4 normal = inverse == Matrix4::ZERO ? Matrix4::IDENTITY : inverse.Transpose();
    TextureMatrixLoad::Load3x4(normal, textureMatrixId);
    // The scale acts first and clears z, then the translation sets it to 1, so the third
    // coordinate cannot disturb the result. A normal x of 1 lands at 0.98 and -1 at 0.02, just
    // inside the picture's edges.
    const Matrix4 post = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 1.0f)) *
                         Matrix4Util::CreateScale(Vector3(0.48f, -0.48f, 0.0f));
    TextureMatrixLoad::Load3x4(post, GX_PTTEXMTX0);
}

void SphereMapCoordinates::Generate(u32 coord, u32 textureMatrixId) {
    GXSetTexCoordGen2(GXTexCoordID(coord), GX_TG_MTX3x4, GX_TG_NRM, textureMatrixId, GX_TRUE, GX_PTTEXMTX0);
}
