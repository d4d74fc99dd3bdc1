/*
 * Turns the world and view matrices RenderEngine currently holds into matrices in GX memory. The
 * loaders work on a full Matrix4, cut it to three rows with ShaderUtilToMtx and load the result at
 * once. SetupNormalMatrix and SetupDynaicLightmapNormalMatrix both write GX_PNMTX0, so the later
 * call wins. CreateObliqueClippingMatrix loads nothing and leaves its result to the caller.
 */
#include "effects/ShaderUtil.h"

#include <cmath>

#include "base/math/Matrix4Util.h"
#include "base/math/Plane.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"

namespace {

// m's inverse, or identity when m has none (Inverse gives ZERO then, which
// no invertible matrix has as its inverse).
Matrix4 ShaderUtilInverseOrIdentity(const Matrix4& m) {
    const Matrix4 inverse = m.Inverse();
    return inverse == Matrix4::ZERO ? Matrix4::IDENTITY : inverse;
}

// Row 3 is dropped, so whatever a caller needs from it must be moved into rows 0 to 2 first.
void ShaderUtilToMtx(const Matrix4& m, Mtx out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m(r, c);
}

}  // namespace

void ShaderUtil::SetupNormalMatrix(float out[3][4]) {
    const RenderEngine* engine = RenderEngine::Instance();
    const Matrix4& world = engine->GetWorldMatrix();
    const Matrix4 viewInverse = engine->GetViewMatrix().Inverse();
    if (viewInverse == Matrix4::ZERO) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) out[r][c] = r == c ? 1.0f : 0.0f;
    } else {
        const Matrix4& c = viewInverse;
        // Reading the inverse column by column transposes its rotation, which for an unscaled
        // camera turns it back into the view rotation. Negating rows 0 and 2 but not row 1 adds a
        // half turn about y.
        const float rows[3][4] = {{-c(0, 0), -c(1, 0), -c(2, 0), -c(0, 3)},
                                  {c(0, 1), c(1, 1), c(2, 1), c(1, 3)},
                                  {-c(0, 2), -c(1, 2), -c(2, 2), -c(2, 3)}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) out[r][k] = rows[r][k];
    }
    // The 3 x 4 concatenation, as 4 x 4 matrices with the row (0, 0, 0, 1).
    const Matrix4 view34(out[0][0], out[0][1], out[0][2], out[0][3], out[1][0], out[1][1], out[1][2], out[1][3],
                         out[2][0], out[2][1], out[2][2], out[2][3], 0.0f, 0.0f, 0.0f, 1.0f);
    const Matrix4 world34(world(0, 0), world(0, 1), world(0, 2), world(0, 3), world(1, 0), world(1, 1), world(1, 2),
                          world(1, 3), world(2, 0), world(2, 1), world(2, 2), world(2, 3), 0.0f, 0.0f, 0.0f, 1.0f);
    // The inverse transpose keeps normals perpendicular under uneven scale: a world scale of 2
    // along x becomes 0.5. The transpose also moves the inverse's translation into row 3, which
    // ShaderUtilToMtx drops.
    const Matrix4 normal = ShaderUtilInverseOrIdentity(view34 * world34).Transpose();
    Mtx n;
    ShaderUtilToMtx(normal, n);
    GXLoadNrmMtxImm(n, GX_PNMTX0);
}

void ShaderUtil::SetupProjectiveTextureMatrix(const Matrix4& m, unsigned textureMatrixId) {
    Matrix4 projective = m;
    // A point that yields (1, 0.5) with w = 2 is then looked up at (0.5, 0.25).
    for (int j = 0; j < 4; ++j) projective(2, j) = projective(3, j);
    Mtx t;
    ShaderUtilToMtx(projective, t);
    GXLoadTexMtxImm(t, textureMatrixId, GX_MTX3x4);
}

void ShaderUtil::SetupDynaicLightmapNormalMatrix() {
    const RenderEngine* engine = RenderEngine::Instance();
    const Matrix4& w = engine->GetWorldMatrix();
    const Matrix4& v = engine->GetViewMatrix();
    Matrix4 rotation;
    bool scaled = true;
    for (int j = 0; j < 3; ++j) {
        // Length of the world's column j, the image of one object axis. Dividing by it removes the
        // scale: (2, 0, 0) becomes (1, 0, 0). The negated test below also rejects NaN, and one bad
        // column keeps scaled false for the rest.
        const float length = std::sqrt(w(0, j) * w(0, j) + w(1, j) * w(1, j) + w(2, j) * w(2, j));
        if (!(length > 0.0f)) scaled = false;
        for (int i = 0; i < 3; ++i) rotation(i, j) = scaled ? w(i, j) / length : 0.0f;
    }
    Matrix4 normal;  // identity when the world flattens an axis
    if (scaled) {
        Matrix4 m = v * rotation;
        for (int j = 0; j < 4; ++j) m[2][j] = -m[2][j];
        normal = ShaderUtilInverseOrIdentity(m).Transpose();
        // The transpose left the inverse's translation in row 3. The lightmap bias below
        // multiplies that row by 0.5, so without this it would leak into the coordinates.
        normal(3, 0) = normal(3, 1) = normal(3, 2) = 0.0f;
    }
    Mtx n;
    ShaderUtilToMtx(normal, n);
    GXLoadNrmMtxImm(n, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // Applied right to left: normal, scale, then offset. A view-space normal (1, 0) reads (1, 0.5)
    // and (0, 1) reads (0.5, 0). The 2x4 load takes just the first two rows, so the z scale has no
    // effect.
    const Matrix4 lightmap = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 0.0f)) *
                             Matrix4Util::CreateScale(Vector3(0.5f, -0.5f, 0.5f)) * normal;
    Mtx l;
    ShaderUtilToMtx(lightmap, l);
    GXLoadTexMtxImm(l, GX_TEXMTX0, GX_MTX2x4);
}

Matrix4 ShaderUtil::CreateObliqueClippingMatrix(const Plane& plane, const Matrix4& world, const Matrix4& view,
                                                const Matrix4& projection) {
    // Planes transform by the inverse transpose of the matrix that moves points, so c is the plane
    // in view space.
    const Matrix4 t = ShaderUtilInverseOrIdentity(view * world).Transpose();
    const Vector4 c = t * Vector4(plane.normal.x, plane.normal.y, plane.normal.z, plane.distance);
    Matrix4 result = projection;
    result[2][0] = c.x;
    result[2][1] = c.y;
    // With a projection whose w is -z, a point on the plane at z = -5 gets depth 0 + -5 and w = 5,
    // a ratio of -1, the near limit. Rows 0, 1 and 3 stay as they were, so screen positions do not
    // move.
    result[2][2] = c.z + 1.0f;
    result[2][3] = c.w;
    return result;
}
