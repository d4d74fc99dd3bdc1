// Light objects and per-vertex lighting of the colour channels.
#include "platform/gx/GX.h"
#include "platform/gx/GXGlobal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace gxi;

namespace {

// Builds light objects field by field and computes the lit colour of a vertex from the lights
// loaded into the shared context. The setters unpack a caller's object into a LightData, change
// some fields and pack it again, so they can run in any order and keep each other's values.
// Loading copies the finished object into a context slot; later edits to the object have no effect
// on lighting until it is loaded again. ChannelColor then sums the weighted colours of the slots
// its channel selects.
LightData ReadLight(const GXLightObj* lt) {
    LightData d{};
    if (lt) std::memcpy(&d, lt, sizeof d);
    return d;
}

// Bytes of the object beyond the LightData are zeroed, so equal lights give equal objects.
void WriteLight(GXLightObj* lt, const LightData& d) {
    std::memset(lt, 0, sizeof *lt);
    std::memcpy(lt, &d, sizeof d);
}

// A null object is ignored, so the setters built on this accept one.
template <typename F>
void Edit(GXLightObj* lt, F&& f) {
    if (!lt) return;
    LightData d = ReadLight(lt);
    f(d);
    WriteLight(lt, d);
}

constexpr f32 kPi = 3.14159265f;

// std::floor without the library call (the lit values are 0.5 .. 255.5).
inline f32 Floor(f32 x) {
    // The test is written so that NaN fails it too and takes the library path; below 1e9 the value
    // fits s32, and truncation equals floor because it is not negative.
    if (!(x >= 0.0f && x < 1e9f)) return std::floor(x);
    return f32(s32(x));
}

inline f32 Dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scale of light l's colour at a vertex for a channel with the given functions.
f32 LightWeight(const LightData& l, const ChanCtrl& ctl, const f32 pos[3], const f32 nrm[3]) {
    f32 to[3] = {l.pos[0] - pos[0], l.pos[1] - pos[1], l.pos[2] - pos[2]};
    const f32 d2 = Dot(to, to);
    const f32 d = std::sqrt(d2);
    // A vertex exactly at the light keeps a zero vector, so nl is 0 instead of NaN.
    if (d > 0) {
        for (f32& v : to) v /= d;
    }
    const f32 nl = Dot(nrm, to);
    f32 diffuse = 1.0f;
    // The signed form can go negative, so a light behind the surface subtracts from the channel's
    // sum.
    if (ctl.diffFn == GX_DF_SIGN) diffuse = nl;
    else if (ctl.diffFn == GX_DF_CLAMP) diffuse = std::max(0.0f, nl);
    f32 atten = 1.0f;
    if (ctl.attnFn == GX_AF_SPOT || ctl.attnFn == GX_AF_SPEC) {
        f32 x, dist;
        if (ctl.attnFn == GX_AF_SPOT) {
            // GXInitLightDir stores the direction negated, so this is 1 for a vertex straight
            // ahead of the light.
            x = Dot(to, l.dir);  // cosine of the angle off the light's axis
            dist = d;
        } else {
            // Specular: the light's direction is the half-angle vector; dark behind the surface.
            x = nl > 0 ? std::max(0.0f, Dot(nrm, l.dir)) : 0.0f;
            dist = x;
        }
        const f32 angle = std::max(0.0f, l.a[0] + l.a[1] * x + l.a[2] * x * x);
        const f32 div = l.k[0] + l.k[1] * dist + l.k[2] * dist * dist;
        // A divisor of zero (an unset light) gives no light rather than an infinite one.
        atten = div > 0 ? angle / div : 0.0f;
    }
    return diffuse * atten;
}

}  // namespace

namespace gxi {

// out must not overlap vtx: the ambient term may read vtx after out has been written.
void ChannelColor(const Context& c, u32 ch, const f32 pos[3], const f32 nrm[3], const f32* vtx, f32 out[4]) {
    // Colour channel ch, then alpha channel ch (ChanCtrl 2 + ch).
    for (u32 part = 0; part < 2; ++part) {
        const ChanCtrl& ctl = c.chan[ch + 2 * part];
        const u32 k0 = part == 0 ? 0 : 3, k1 = part == 0 ? 3 : 4;
        const u8 mat[4] = {ctl.mat.r, ctl.mat.g, ctl.mat.b, ctl.mat.a};
        const u8 amb[4] = {ctl.amb.r, ctl.amb.g, ctl.amb.b, ctl.amb.a};
        for (u32 k = k0; k < k1; ++k) out[k] = (ctl.matSrc == GX_SRC_VTX && vtx) ? vtx[k] : f32(mat[k]);
        // Without lighting the material colour goes out as it is, unrounded.
        if (!ctl.enable) continue;
        f32 sum[4];
        for (u32 k = k0; k < k1; ++k) sum[k] = (ctl.ambSrc == GX_SRC_VTX && vtx) ? vtx[k] : f32(amb[k]);
        // Each pass clears the lowest set bit: mask 5 visits lights 0 and 2. Keeping eight bits
        // keeps the index inside lights.
        for (u32 mask = ctl.lightMask & 0xFFu; mask; mask &= mask - 1) {
            const LightData& l = c.lights[__builtin_ctz(mask)];
            const f32 w = LightWeight(l, ctl, pos, nrm);
            const u8 col[4] = {l.color.r, l.color.g, l.color.b, l.color.a};
            for (u32 k = k0; k < k1; ++k) sum[k] += w * f32(col[k]);
        }
        // The lighting unit hands on 8-bit colours.
        for (u32 k = k0; k < k1; ++k) {
            // Clamped only after all lights are summed, so negative weights can offset bright
            // ones. Material 200 with a sum of 128 gives 100.39, rounded to 100.
            const f32 lit = std::clamp(sum[k], 0.0f, 255.0f);
            out[k] = Floor(out[k] * lit / 255.0f + 0.5f);
        }
    }
}

}  // namespace gxi

void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z) {
    Edit(lt, [&](LightData& d) { d.pos[0] = x; d.pos[1] = y; d.pos[2] = z; });
}

void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) {
    Edit(lt, [&](LightData& d) { d.dir[0] = -nx; d.dir[1] = -ny; d.dir[2] = -nz; });
}

void GXInitLightColor(GXLightObj* lt, GXColor color) {
    Edit(lt, [&](LightData& d) { d.color = color; });
}

// Replaces both coefficient sets, including any made by GXInitLightSpot or GXInitLightDistAttn,
// which each touch just one.
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
    Edit(lt, [&](LightData& d) {
        d.a[0] = a0; d.a[1] = a1; d.a[2] = a2;
        d.k[0] = k0; d.k[1] = k1; d.k[2] = k2;
    });
}

void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2) {
    Edit(lt, [&](LightData& d) { d.a[0] = a0; d.a[1] = a1; d.a[2] = a2; });
}

void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2) {
    Edit(lt, [&](LightData& d) { d.k[0] = k0; d.k[1] = k1; d.k[2] = k2; });
}

void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn spotFn) {
    f32 a0 = 1, a1 = 0, a2 = 0;
    // Other inputs keep 1, 0, 0, a factor of 1 at any angle.
    if (cutoff > 0 && cutoff <= 90 && spotFn != GX_SP_OFF) {
        const f32 cr = std::cos(cutoff * kPi / 180.0f);
        const f32 d = (1 - cr) * (1 - cr);
        switch (spotFn) {
        case GX_SP_FLAT: a0 = -1000 * cr; a1 = 1000; a2 = 0; break;
        // At a cutoff of 60 degrees cr is 0.5, giving -1 + 2x: 1 on the axis, 0 at the cutoff, and
        // negative beyond it, which LightWeight raises to 0.
        case GX_SP_COS: a0 = -cr / (1 - cr); a1 = 1 / (1 - cr); a2 = 0; break;
        case GX_SP_COS2: a0 = 0; a1 = -cr / (1 - cr); a2 = 1 / (1 - cr); break;
        case GX_SP_SHARP: a0 = cr * (cr - 2) / d; a1 = 2 / d; a2 = -1 / d; break;
        case GX_SP_RING1: a0 = -4 * cr / d; a1 = 4 * (1 + cr) / d; a2 = -4 / d; break;
        case GX_SP_RING2: a0 = 1 - 2 * cr * cr / d; a1 = 4 * cr / d; a2 = -2 / d; break;
        default: break;
        }
    }
    GXInitLightAttnA(lt, a0, a1, a2);
}

void GXInitLightDistAttn(GXLightObj* lt, f32 refDistance, f32 refBrightness, GXDistAttnFn distFn) {
    f32 k0 = 1, k1 = 0, k2 = 0;
    // Outside these ranges the divisor stays 1, so distance does not dim the light.
    if (refDistance > 0 && refBrightness > 0 && refBrightness < 1) {
        // Each curve makes the divisor 1 + r at refDistance, hence refBrightness there: 0.5 at
        // distance 100 gives r = 1, and GENTLE's k1 = 0.01 makes the divisor 2.
        const f32 r = (1 - refBrightness) / refBrightness;
        switch (distFn) {
        case GX_DA_GENTLE: k1 = r / refDistance; break;
        case GX_DA_MEDIUM: k1 = 0.5f * r / refDistance; k2 = 0.5f * r / (refDistance * refDistance); break;
        case GX_DA_STEEP: k2 = r / (refDistance * refDistance); break;
        default: break;
        }
    }
    GXInitLightAttnK(lt, k0, k1, k2);
}

void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
    Rec("GXLoadLightObjImm", static_cast<const void*>(lt), light);
    const u32 id = light;
    // Exactly one bit must be set; zero would also keep the slot search below from ending.
    if (!lt || id == 0 || (id & (id - 1)) != 0 || id >= GX_MAX_LIGHT) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXLoadLightObjImm: light " + std::to_string(id) + " is not one light");
        return;
    }
    // The slot is the bit's position: id 4 goes to slot 2, matching the bit order of lightMask.
    u32 slot = 0;
    while ((id >> slot) != 1) ++slot;
    Context& c = Ctx();
    c.lights[slot] = ReadLight(lt);
    Advance(69);
}
