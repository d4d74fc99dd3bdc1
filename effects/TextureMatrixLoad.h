#pragma once
// Loading an engine matrix into a pipeline texture or post-transform matrix:
// the first two rows (2 x 4) or three rows (3 x 4).
#include "base/math/Matrix4.h"
#include "platform/gx/GX.h"

class TextureMatrixLoad {
public:
    static void Load2x4(const Matrix4& m, u32 id) { Load(m, id, GX_MTX2x4); }
    static void Load3x4(const Matrix4& m, u32 id) { Load(m, id, GX_MTX3x4); }
    // The translation (x, y) as a 2 x 4 matrix.
    static void LoadTranslation2x4(float x, float y, u32 id) {
        const Mtx t = {{1.0f, 0.0f, 0.0f, x}, {0.0f, 1.0f, 0.0f, y}, {0.0f, 0.0f, 1.0f, 0.0f}};
        GXLoadTexMtxImm(t, id, GX_MTX2x4);
    }

private:
    static void Load(const Matrix4& m, u32 id, GXTexMtxType type) {
        Mtx t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) t[r][c] = m(r, c);
        GXLoadTexMtxImm(t, id, type);
    }
};
