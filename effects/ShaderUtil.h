#pragma once
// The pipeline matrices the game's shaders derive from the render engine's
// current world, view and projection: a normal matrix for hardware lighting,
// projective texture matrices, the normal-to-lightmap matrix and a projection
// with an oblique near plane. No state; call inside PreRender, after the
// engine has pushed the object's world matrix.
//
// A world or view without an inverse (a zero scale) yields identity in place
// of the inverse it lacks: the loaded matrices stay finite.
#include "base/math/Matrix4.h"

class Plane;

class ShaderUtil {
public:
    // Writes the pipeline's view matrix into out (the light shader turns its
    // direction with it) and loads the normal matrix of position/normal slot 0.
    static void SetupNormalMatrix(float out[3][4]);
    // Loads rows 0, 1 and 3 of m as a 3 x 4 texture matrix into the pipeline
    // texture-matrix id (GX_TEXMTX0 ...): the third coordinate is the
    // homogeneous w, so the pipeline divides by it.
    static void SetupProjectiveTextureMatrix(const Matrix4& m, unsigned textureMatrixId);
    // Loads normal matrix slot 0 (rotation of world and view only), makes slot
    // 0 current and loads texture matrix 0 (2 x 4) so that a coordinate made
    // from the vertex normal reads a lightmap at (0.5 + 0.5 nx, 0.5 - 0.5 ny)
    // of the view-space normal.
    static void SetupDynaicLightmapNormalMatrix();
    // projection with its third row replaced so that the near plane is
    // `plane` (given in the object space of world).
    static Matrix4 CreateObliqueClippingMatrix(const Plane& plane, const Matrix4& world, const Matrix4& view,
                                               const Matrix4& projection);
};
