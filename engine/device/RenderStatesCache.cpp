/*
 * Turns wanted render states into graphics library calls. Flush first walks the changed states: a
 * single state is sent at once, while a grouped one only marks its group. It then sends each
 * marked group as one call built from the wanted values, so changing BlendSrc and BlendDst
 * together costs one GXSetBlendMode.
 */
#include "engine/device/RenderStatesCache.h"

#include <bit>
#include <cmath>

#include "base/math/Matrix4.h"
#include "engine/device/RenderState.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"

namespace {

s32 Value(RenderState state) { return RenderStatesCacheBase::states[s32(state)].value; }

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

void RenderStatesCache::Flush() {
    // lastDirty can reach 54, but only states 0 to 17 are sent; at -1 the loop doesn't run.
    const s32 last = lastDirty < kRenderStateCount - 1 ? lastDirty : kRenderStateCount - 1;
    for (s32 i = 0; i <= last; ++i) {
        InternalRenderState& entry = states[i];
        // A state pushed and popped between two flushes is back at its sent value and costs no
        // call.
        if (entry.appliedValue != entry.value) {
            ApplyState(entry.state, entry.value);
            entry.appliedValue = entry.value;
        }
    }
    lastDirty = -1;
    // Runs after the state loop, which sets these flags, and also serves groups marked directly by
    // ResendDepthAndColorWrite.
    for (int group = 0; group < 4; ++group) {
        if (groupDirtyFlags[group]) {
            ApplyGroupState(group);
            groupDirtyFlags[group] = 0;
        }
    }
}

void RenderStatesCache::ResendDepthAndColorWrite() {
    const s32 colorWrite = s32(RenderState::ColorWrite);
    // -1 matches neither 0 nor 1, so the next flush sees a difference. lastDirty must reach this
    // state too, or the loop would stop before it.
    states[colorWrite].appliedValue = -1;
    if (lastDirty < colorWrite) lastDirty = colorWrite;
    groupDirtyFlags[0] = 1;
}

void RenderStatesCache::ApplyState(int state, int value) {
    switch (state) {
    case 0: GXSetCullMode(GXCullMode(value)); break;
    case 1: GXSetColorUpdate(GXBool(value & 0xFF)); break;
    case 2: case 3: case 4: groupDirtyFlags[0] = 1; break;
    case 5: case 6: case 7: groupDirtyFlags[1] = 1; break;
    case 8: case 9: case 10: groupDirtyFlags[2] = 1; break;
    case 11: case 12: case 13: case 14: case 15: groupDirtyFlags[3] = 1; break;
    case 16: GXSetDither(GXBool(value & 0xFF)); break;
    case 17: GXSetClipMode(GXClipMode(value)); break;
    default: break;
    }
}

void RenderStatesCache::ApplyGroupState(int group) {
    switch (group) {
    case 0:
        GXSetZMode(GXBool(Value(RenderState::DepthTest)), GXCompare(Value(RenderState::DepthFunc)),
                   GXBool(Value(RenderState::DepthWrite)));
        break;
    case 1: {
        // With the test off, the first compare passes every pixel. The second is NEVER joined by
        // OR, so the first alone decides.
        const GXCompare func = Value(RenderState::AlphaTest) == 1 ? GXCompare(Value(RenderState::AlphaFunc)) : GX_ALWAYS;
        GXSetAlphaCompare(func, u8(Value(RenderState::AlphaRef)), GX_AOP_OR, GX_NEVER, 0);
        break;
    }
    case 2:
        GXSetBlendMode(GXBlendMode(Value(RenderState::BlendMode)), GXBlendFactor(Value(RenderState::BlendSrc)),
                       GXBlendFactor(Value(RenderState::BlendDst)), GX_LO_CLEAR);
        break;
    case 3: {
        float nearZ = 0.0f, farZ = 0.0f;
        // Runs even with fog off, so the first flush after the defaults are set already needs a
        // render engine.
        GetNearAndFarZ(nearZ, farZ);
        const GXFogType type = Value(RenderState::Fog) == 1 ? GXFogType(Value(RenderState::FogType)) : GX_FOG_NONE;
        const u32 c = u32(Value(RenderState::FogColor));
        // Start and end are stored as float bit patterns in s32 slots; a numeric conversion would
        // give wrong distances.
        GXSetFog(type, std::bit_cast<float>(Value(RenderState::FogStart)),
                 std::bit_cast<float>(Value(RenderState::FogEnd)), nearZ, farZ,
                 GXColor{u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
        break;
    }
    default: break;
    }
}

void RenderStatesCache::GetNearAndFarZ(float& nearZ, float& farZ) {
    const Matrix4& p = RenderEngine::Instance()->GetProjectionMatrix();
    nearZ = -2.0f * (p(2, 3) + p(3, 3)) / Length3(p(2, 0) + p(3, 0), p(2, 1) + p(3, 1), p(2, 2) + p(3, 2));
    // Row 3 minus row 2 is a plane equation; its constant term over the length of its normal is
    // the distance.
    farZ = (p(3, 3) - p(2, 3)) / Length3(p(3, 0) - p(2, 0), p(3, 1) - p(2, 1), p(3, 2) - p(2, 2));
}
