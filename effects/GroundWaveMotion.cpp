#include "effects/GroundWaveMotion.h"

#include "base/core/Random.h"
#include "base/math/Matrix4.h"
#include "effects/TextureMatrixLoad.h"

void GroundWaveMotion::Update(float dt) {
    if (!drawn) {
        for (float& d : randDir) d = Random::Float();
        drawn = true;
    }
    wave += Vector3(randDir[0], randDir[1], randDir[2]) * dt;
}

void GroundWaveMotion::LoadScroll(float u, float w, u32 slot) const {
    const Matrix4 scroll(u, 0.0f, 0.0f, w * wave.x, 0.0f, u, 0.0f, w * wave.y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, 1.0f);
    TextureMatrixLoad::Load2x4(scroll, slot);
}

void GroundWaveMotion::SetRefraction(GXTexCoordID coord, GXTexMapID map, float refraction) {
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, coord, map);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    const f32 offsets[2][3] = {{refraction, 0.0f, 0.0f}, {0.0f, refraction, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, offsets, 1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
}
