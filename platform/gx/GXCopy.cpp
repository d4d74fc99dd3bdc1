// Copies out of the embedded frame buffer: display copies (YUV 4:2:2) and
// texture copies (tiled texture layouts), each optionally clearing the source.
#include "platform/gx/GX.h"
#include "platform/gx/GXCopyRows.h"
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXShadeWidth.h"
#include "platform/gx/GXTexFormat.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace gxi;

namespace {

inline u32 Ch(u32 c, int k) { return (c >> (k * 8)) & 255; }

inline u32 Luma(s32 r, s32 g, s32 b) { return u32(((16842 * r + 33030 * g + 6422 * b) >> 16) + 16); }
inline s32 Cb(s32 r, s32 g, s32 b) { return ((-9699 * r - 19070 * g + 28770 * b) >> 16) + 128; }
inline s32 Cr(s32 r, s32 g, s32 b) { return ((28770 * r - 24117 * g - 4653 * b) >> 16) + 128; }

// Display-copy encoding of n pixels (alpha ignored) to Y Cb Y Cr bytes; a
// pair shares the mean of its two chroma values, an odd last pixel pairs
// with itself and writes only its Y and Cb.
void EncodeYuvRow(const u32* px, u32 n, u8* o) {
    u32 x = 0;
    // Four pixels at a time in 32-bit lanes; madd sums the same integer
    // products as Luma, Cb and Cr. Green is doubled for luma since 33030
    // does not fit a signed 16-bit factor.
    const __m128i zero = _mm_setzero_si128();
    const __m128i gMask = _mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0);
    const __m128i kY = _mm_set_epi16(0, 6422, 16515, 16842, 0, 6422, 16515, 16842);
    const __m128i kCb = _mm_set_epi16(0, 28770, -19070, -9699, 0, 28770, -19070, -9699);
    const __m128i kCr = _mm_set_epi16(0, -4653, -24117, 28770, 0, -4653, -24117, 28770);
    const __m128i even = _mm_set_epi32(0, -1, 0, -1);
    auto sum4 = [](__m128i lo, __m128i hi) {
        const __m128 a = _mm_castsi128_ps(lo), b = _mm_castsi128_ps(hi);
        return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i lo2 = _mm_add_epi16(lo, _mm_and_si128(lo, gMask));
        const __m128i hi2 = _mm_add_epi16(hi, _mm_and_si128(hi, gMask));
        const __m128i y = _mm_add_epi32(_mm_srai_epi32(sum4(_mm_madd_epi16(lo2, kY), _mm_madd_epi16(hi2, kY)), 16),
                                        _mm_set1_epi32(16));
        const __m128i cb = _mm_srai_epi32(sum4(_mm_madd_epi16(lo, kCb), _mm_madd_epi16(hi, kCb)), 16);
        const __m128i cr = _mm_srai_epi32(sum4(_mm_madd_epi16(lo, kCr), _mm_madd_epi16(hi, kCr)), 16);
        // Pair sums (the +128 of both halves is added after).
        const __m128i cbs = _mm_add_epi32(cb, _mm_shuffle_epi32(cb, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i crs = _mm_add_epi32(cr, _mm_shuffle_epi32(cr, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i c = _mm_or_si128(_mm_and_si128(cbs, even), _mm_andnot_si128(even, crs));
        c = _mm_srai_epi32(_mm_add_epi32(c, _mm_set1_epi32(256 + 1)), 1);
        __m128i words = _mm_or_si128(y, _mm_slli_epi32(c, 8));
        words = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);  // keeps the bits through the signed pack
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x * 2), _mm_packs_epi32(words, words));
    }
    for (; x < n; x += 2) {
        const u32 p0 = px[x], p1 = px[x + 1 < n ? x + 1 : x];
        const s32 r0v = s32(Ch(p0, 0)), g0 = s32(Ch(p0, 1)), b0 = s32(Ch(p0, 2));
        const s32 r1v = s32(Ch(p1, 0)), g1 = s32(Ch(p1, 1)), b1 = s32(Ch(p1, 2));
        o[x * 2 + 0] = u8(Luma(r0v, g0, b0));
        o[x * 2 + 1] = u8((Cb(r0v, g0, b0) + Cb(r1v, g1, b1) + 1) >> 1);
        if (x + 1 < n) o[x * 2 + 2] = u8(Luma(r1v, g1, b1));
        if (x + 1 < n) o[x * 2 + 3] = u8((Cr(r0v, g0, b0) + Cr(r1v, g1, b1) + 1) >> 1);
    }
}

// A copy or clear is worth a thread per this many pixels.
constexpr u64 kParallelPixels = 32 * 1024;

// Runs f(first, end) over [0, count) in chunks taken from a shared counter,
// on as many threads as its pixels are worth (a thread per kParallelPixels;
// only those are woken): a worker the host runs late leaves its share to the
// others. Each item is done once, by whichever thread takes it.
template <class F>
void ForChunks(Context& c, u32 count, u32 chunk, u64 pixels, F&& f) {
    const u32 workers = c.raster.WorkersFor(pixels, kParallelPixels);
    if (workers == 1) {
        f(0u, count);
        return;
    }
    std::atomic<u32> next{0};
    c.raster.RunShared(
        [&](u32, u32) {
            for (u32 first = next.fetch_add(chunk); first < count; first = next.fetch_add(chunk)) {
                f(first, std::min(count, first + chunk));
            }
        },
        workers);
}

// What a copy's clear writes, from the copy-clear values and the update flags.
struct ClearValues {
    u32 color = 0, mask = 0;  // colour bits written
    bool depth = false;
    u32 z = 0;
};

ClearValues ClearValuesOf(const Context& c) {
    const RasterState& s = c.rs;
    ClearValues v;
    v.color = Rasterizer::QuantizeColor(PackRGBA(c.copyClear.r, c.copyClear.g, c.copyClear.b, c.copyClear.a),
                                        s.pixelFmt);
    if (s.colorUpdate) v.mask |= 0x00FFFFFFu;
    if (s.pixelFmt == GX_PF_RGBA6_Z24 ? s.alphaUpdate : s.colorUpdate) v.mask |= 0xFF000000u;
    v.depth = s.zUpdate != 0;
    v.z = Rasterizer::QuantizeDepth(c.copyClearZ & 0xFFFFFF, s.pixelFmt);
    return v;
}

void ClearColorRows(Context& c, const ClearValues& v, u32 l, u32 w, u32 y0, u32 y1) {
    for (u32 y = y0; y < y1; ++y) {
        u32* row = c.raster.ColorData() + y * kEfbWidth + l;
        if (v.mask == 0xFFFFFFFFu) {
            std::fill_n(row, w, v.color);
        } else if (v.mask != 0) {
            for (u32 x = 0; x < w; ++x) row[x] = (row[x] & ~v.mask) | (v.color & v.mask);
        }
    }
}

void ClearDepthRows(Context& c, const ClearValues& v, u32 l, u32 w, u32 y0, u32 y1) {
    for (u32 y = y0; y < y1 && v.depth; ++y) std::fill_n(c.raster.Depth() + y * kEfbWidth + l, w, v.z);
}

// A clear on its own is queued with the drawing: the bands draw it after the
// triangles before it and before those after it.
void ClearRect(Context& c, u32 l, u32 t, u32 w, u32 h) {
    const ClearValues v = ClearValuesOf(c);
    Rasterizer::Fill f;
    f.l = l;
    f.t = t;
    f.w = w;
    f.h = h;
    f.color = v.color;
    f.mask = v.mask;
    f.depth = v.depth;
    f.z = v.z;
    f.fmt = c.rs.pixelFmt;
    c.raster.QueueFill(f);
}

// Hands the cache the texels a copy wrote into the whole texture at out
// (format as sampled), with the hash of its size bytes from the block hashes.
void AdoptHashed(Context& c, const u8* out, u32 w, u32 h, u32 format, std::shared_ptr<DecodedTexture> decoded,
                 u32 size) {
    const u32 blocks = (size + kHashBlock - 1) / kHashBlock;
    c.texCache.Adopt(out, w, h, format, std::move(decoded), ChainBlockHashes(c.texCache.BlockHashes().data(), blocks, size));
}

// A copy into tiles in one hand-off to the workers: rows of tiles taken
// chunk by chunk, copy(r0, r1) writing tile rows r0 .. r1 - 1 (rowBytes of
// out each, from rowsPer frame-buffer rows each). With hash, each
// kHashBlock block of the first size bytes goes into the cache's block
// hashes, hashed by the thread that writes the last tile row into it. With
// clear, a chunk's frame-buffer rows (h of them from top, w wide from l) are
// cleared right after their copy: the copy reads no other rows.
template <class F>
void CopyTileRows(Context& c, u32 tileRows, u32 chunk, u64 pixels, const u8* out, u32 rowBytes, u32 rowsPer,
                  bool hash, u32 size, const ClearValues* clear, u32 l, u32 top, u32 w, u32 h, F&& copy) {
    const u32 blocks = hash ? (size + kHashBlock - 1) / kHashBlock : 0;
    HostVector<u64>& hashes = c.texCache.BlockHashes();
    hashes.resize(blocks);
    // Per block, the tile rows still to write into it.
    std::unique_ptr<std::atomic<u32>[]> left(blocks ? new std::atomic<u32>[blocks] : nullptr);
    for (u32 b = 0; b < blocks; ++b) left[b].store(0, std::memory_order_relaxed);
    auto blocksOf = [&](u32 r, u32& b0, u32& b1) {
        const u64 first = u64(r) * rowBytes, end = std::min<u64>(first + rowBytes, size);
        b0 = u32(first / kHashBlock);
        b1 = first < end ? u32((end - 1) / kHashBlock) + 1 : b0;
    };
    for (u32 r = 0; r < tileRows && blocks; ++r) {
        u32 b0, b1;
        blocksOf(r, b0, b1);
        for (u32 b = b0; b < b1; ++b) left[b].fetch_add(1, std::memory_order_relaxed);
    }
    ForChunks(c, tileRows, chunk, pixels, [&](u32 r0, u32 r1) {
        copy(r0, r1);
        if (clear) {
            const u32 y0 = top + std::min(h, r0 * rowsPer), y1 = top + std::min(h, r1 * rowsPer);
            ClearColorRows(c, *clear, l, w, y0, y1);
            ClearDepthRows(c, *clear, l, w, y0, y1);
        }
        for (u32 r = r0; r < r1 && blocks; ++r) {
            u32 b0, b1;
            blocksOf(r, b0, b1);
            for (u32 b = b0; b < b1; ++b) {
                if (left[b].fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
                hashes[b] = HashBlock(out + size_t(b) * kHashBlock, std::min(kHashBlock, size - b * kHashBlock));
            }
        }
    });
}

// Clips a source rectangle to the frame buffer; false when nothing is left.
bool ClipRect(const u16 in[4], u32& l, u32& t, u32& w, u32& h) {
    l = std::min<u32>(in[0], kEfbWidth);
    t = std::min<u32>(in[1], kEfbHeight);
    w = std::min<u32>(in[2], kEfbWidth - l);
    h = std::min<u32>(in[3], kEfbHeight - t);
    return w > 0 && h > 0;
}

u32 LinesFor(u32 srcHeight, u32 step) {
    if (srcHeight == 0) return 0;
    return (srcHeight - 1) * 256 / step + 1;
}

u8 GammaTable(u8 gamma, u32 v) {
    if (gamma == GX_GM_1_0) return u8(v);
    const f32 g = gamma == GX_GM_1_7 ? 1.7f : 2.2f;
    return u8(std::lround(std::pow(f32(v) / 255.0f, 1.0f / g) * 255.0f));
}

void PutTexel(u8* dst, u32 w, u32 format, u32 x, u32 y, u32 value, u32 value2) {
    const TileInfo ti = GetTileInfo(format);
    switch (ti.layout) {
    case GX_TF_I4: {
        u8& b = dst[TexelByteOffset(w, ti, x, y)];
        b = (x & 1) ? u8((b & 0xF0) | (value & 15)) : u8((b & 0x0F) | (value << 4));
        return;
    }
    case GX_TF_I8: case GX_TF_IA4:
        dst[TexelByteOffset(w, ti, x, y)] = u8(value);
        return;
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: {
        u8* p = dst + TexelByteOffset(w, ti, x, y);
        p[0] = u8(value >> 8);
        p[1] = u8(value);
        return;
    }
    default: {  // RGBA8 layout: value = A R, value2 = G B
        const u32 tilesX = (w + 3) / 4;
        u8* t = dst + ((y / 4) * tilesX + x / 4) * 64;
        const u32 idx = (y % 4) * 4 + (x % 4);
        t[idx * 2] = u8(value >> 8);
        t[idx * 2 + 1] = u8(value);
        t[32 + idx * 2] = u8(value2 >> 8);
        t[32 + idx * 2 + 1] = u8(value2);
        return;
    }
    }
}

// Encodes an RGBA pixel (or a 24-bit depth) for a copy format.
void EncodeColor(u32 format, u32 c, u32& v, u32& v2) {
    const u32 r = Ch(c, 0), g = Ch(c, 1), b = Ch(c, 2), a = Ch(c, 3);
    const u32 y = std::min<u32>(Luma(s32(r), s32(g), s32(b)), 255);
    v2 = 0;
    switch (format) {
    case GX_TF_I4: v = y >> 4; break;
    case GX_CTF_R4: v = r >> 4; break;
    case GX_TF_I8: v = y; break;
    case GX_CTF_R8: v = r; break;
    case GX_CTF_G8: v = g; break;
    case GX_CTF_B8: v = b; break;
    case GX_CTF_A8: v = a; break;
    case GX_TF_IA4: v = (a & 0xF0) | (y >> 4); break;
    case GX_CTF_RA4: v = (a & 0xF0) | (r >> 4); break;
    case GX_TF_IA8: v = a << 8 | y; break;
    case GX_CTF_RA8: v = a << 8 | r; break;
    case GX_CTF_RG8: v = g << 8 | r; break;
    case GX_CTF_GB8: v = b << 8 | g; break;
    case GX_TF_RGB565: v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
    case GX_TF_RGB5A3:
        if (a >= 224) v = 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        else v = ((a >> 5) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    default: v = a << 8 | r; v2 = g << 8 | b; break;
    }
}

void EncodeDepth(u32 format, u32 z, u32& v, u32& v2) {
    v2 = 0;
    switch (format) {
    case GX_CTF_Z4: v = z >> 20; break;
    case GX_TF_Z8: v = z >> 16; break;
    case GX_CTF_Z8M: v = (z >> 8) & 255; break;
    case GX_CTF_Z8L: v = z & 255; break;
    case GX_TF_Z16: v = z >> 8; break;
    case GX_CTF_Z16L: v = z & 0xFFFF; break;
    default: v = 0xFF00 | (z >> 16); v2 = z & 0xFFFF; break;  // Z24X8
    }
}

bool IsDepthFormat(u32 f) {
    return f == GX_TF_Z8 || f == GX_TF_Z16 || f == GX_TF_Z24X8 || f == GX_CTF_Z4 || f == GX_CTF_Z8M ||
           f == GX_CTF_Z8L || f == GX_CTF_Z16L;
}

bool IsCopyFormat(u32 f) {
    switch (f) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3:
    case GX_TF_RGBA8: case GX_CTF_R4: case GX_CTF_RA4: case GX_CTF_RA8: case GX_CTF_A8: case GX_CTF_R8:
    case GX_CTF_G8: case GX_CTF_B8: case GX_CTF_RG8: case GX_CTF_GB8:
        return true;
    default:
        return IsDepthFormat(f);
    }
}

}  // namespace

void GXSetCopyFilter(GXBool aa, const u8 samplePattern[12][2], GXBool vf, const u8 vfilter[7]) {
    Rec("GXSetCopyFilter", aa, static_cast<const void*>(samplePattern), vf, static_cast<const void*>(vfilter));
    Context& c = Ctx();
    if (aa) Report(GX_HOST_ERR_UNSUPPORTED, "anti-aliased copies are not supported");
    c.vfEnable = vf && vfilter;
    if (vfilter) std::memcpy(c.vfilter, vfilter, 7);
    Advance(20);
}

void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    Rec("GXSetDispCopySrc", left, top, wd, ht);
    Context& c = Ctx();
    c.dispSrc[0] = left; c.dispSrc[1] = top; c.dispSrc[2] = wd; c.dispSrc[3] = ht;
    Advance(10);
}

f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight) {
    if (efbHeight == 0 || xfbHeight <= efbHeight) return 1.0f;
    // The largest step (fewest source rows per line) that gives exactly xfbHeight lines.
    for (u32 step = 256; step >= 1; --step) {
        const u32 lines = LinesFor(efbHeight, step);
        if (lines == xfbHeight) return 256.0f / f32(step);
        if (lines > xfbHeight) break;
    }
    return f32(xfbHeight) / f32(efbHeight);
}

u32 GXSetDispCopyYScale(f32 vscale) {
    Rec("GXSetDispCopyYScale", vscale);
    Context& c = Ctx();
    if (!(vscale >= 1.0f)) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetDispCopyYScale: scale below 1 is not supported");
        vscale = 1.0f;
    }
    c.yScaleStep = u32(std::clamp<long>(std::lround(256.0f / vscale), 1, 256));
    Advance(5);
    return LinesFor(c.dispSrc[3], c.yScaleStep);
}

void GXSetDispCopyDst(u16 wd, u16 ht) {
    Rec("GXSetDispCopyDst", wd, ht);
    Ctx().dispDstW = wd;
    Ctx().dispDstH = ht;
    Advance(5);
}

void GXSetDispCopyGamma(GXGamma gamma) {
    Rec("GXSetDispCopyGamma", gamma);
    Ctx().gamma = u8(gamma <= GX_GM_2_2 ? gamma : GX_GM_1_0);
    Advance(5);
}

void GXSetFieldMode(GXBool fieldMode, GXBool halfAspectRatio) {
    Rec("GXSetFieldMode", fieldMode, halfAspectRatio);
    if (fieldMode) Report(GX_HOST_ERR_UNSUPPORTED, "field rendering is not supported");
    Advance(10);
}

void GXSetCopyClear(GXColor clearColor, u32 clearZ) {
    Rec("GXSetCopyClear", clearColor, clearZ);
    Ctx().copyClear = clearColor;
    Ctx().copyClearZ = clearZ & 0xFFFFFF;
    Advance(15);
}

void GXCopyDisp(void* dest, GXBool clear) {
    Rec("GXCopyDisp", dest, clear);
    Context& c = Ctx();
    c.raster.Flush();
    Advance(10);
    u32 l, t, w, h;
    if (!ClipRect(c.dispSrc, l, t, w, h)) return;
    const u32 lines = std::min<u32>(LinesFor(h, c.yScaleStep), c.dispDstH);
    const u32 outW = std::min<u32>(w, c.dispDstW);
    const u32 stride = u32(c.dispDstW) * 2;
    u8* out = static_cast<u8*>(dest);
    // The lines read the rect; a clear along with them writes it.
    c.raster.SettleRect(l, t, w, h, clear, c.rs.pixelFmt);
    const u32* efb = c.raster.ColorData();
    u32 wPrev = 0, wCur = 64, wNext = 0;
    if (c.vfEnable) {
        wPrev = c.vfilter[0] + c.vfilter[1];
        wCur = c.vfilter[2] + c.vfilter[3] + c.vfilter[4];
        wNext = c.vfilter[5] + c.vfilter[6];
    }
    const u32 step = c.yScaleStep;
    const u8 gamma = c.gamma;
    u8 gammaTable[256];
    for (u32 v = 0; v < 256; ++v) gammaTable[v] = GammaTable(gamma, v);
    const bool identity = wPrev == 0 && wNext == 0 && wCur == 64 && gamma == GX_GM_1_0;
    const bool wide = ShadeWidthInUse() == kShade512 && gamma == GX_GM_1_0 && wPrev + wCur + wNext <= 256;
    // Lines are independent: spread them over the drawing threads. Every
    // line reads the frame buffer only.
    auto copyLines = [&](u32 j0, u32 j1) {
        u32 row[kEfbWidth];  // the filtered line (outW <= kEfbWidth)
        for (u32 j = j0; out && j < j1; ++j) {
            const u32 sy = t + std::min<u32>((j * step) >> 8, h - 1);
            const u32* r0 = efb + (sy > t ? sy - 1 : sy) * kEfbWidth;
            const u32* r1 = efb + sy * kEfbWidth;
            const u32* r2 = efb + (sy + 1 < t + h ? sy + 1 : sy) * kEfbWidth;
            u8* o = out + size_t(j) * stride;
            // Filter and encoding in one pass over most of the line.
            const u32 done = wide ? EncodeDispRow512(r0 + l, r1 + l, r2 + l, outW, wPrev, wCur, wNext, o) : 0;
            if (done == outW) continue;
            if (identity) {
                // The filter and gamma change nothing: (c x 64 + 32) >> 6 == c.
                EncodeYuvRow(r1 + l + done, outW - done, o + done * 2);
                continue;
            }
            // Four pixels at a time: per channel prev * wPrev + cur * wCur as one
            // pair sum, plus next * wNext, in 32-bit lanes; packing saturates at 255.
            u32 x = done;
            const __m128i zero = _mm_setzero_si128();
            const __m128i wA = _mm_set1_epi32(s32(wPrev | wCur << 16)), wB = _mm_set1_epi32(s32(wNext));
            const __m128i round = _mm_set1_epi32(32);
            for (; x + 4 <= outW; x += 4) {
                const u32 sx = l + x;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + sx));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + sx));
                const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + sx));
                auto two = [&](__m128i a16, __m128i b16, __m128i c16) {
                    const __m128i p0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a16, b16), wA),
                                                     _mm_madd_epi16(_mm_unpacklo_epi16(c16, zero), wB));
                    const __m128i p1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a16, b16), wA),
                                                     _mm_madd_epi16(_mm_unpackhi_epi16(c16, zero), wB));
                    return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(p0, round), 6),
                                           _mm_srli_epi32(_mm_add_epi32(p1, round), 6));
                };
                const __m128i lo = two(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c3, zero));
                const __m128i hi = two(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c3, zero));
                const __m128i px = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), px);
                if (gamma != GX_GM_1_0) {
                    for (u32 k = x; k < x + 4; ++k) {
                        const u32 v = row[k];
                        row[k] = u32(gammaTable[v & 255]) | u32(gammaTable[(v >> 8) & 255]) << 8 |
                                 u32(gammaTable[(v >> 16) & 255]) << 16;
                    }
                }
            }
            for (; x < outW; ++x) {
                const u32 sx = l + x;
                u32 px = 0;
                for (int k = 0; k < 3; ++k) {
                    const u32 v = (Ch(r0[sx], k) * wPrev + Ch(r1[sx], k) * wCur + Ch(r2[sx], k) * wNext + 32) >> 6;
                    px |= u32(gammaTable[std::min<u32>(v, 255)]) << (k * 8);
                }
                row[x] = px;
            }
            EncodeYuvRow(row + done, outW - done, o + done * 2);
        }
    };
    // The copy never reads depth: its clear goes along with the lines. A
    // colour row may be cleared once every line that reads it is done: with
    // one line a row, chunk k's lines read its rows and the rows next to it,
    // so its inner rows are cleared right after its lines (still in cache),
    // and the two rows at each border between chunks by whichever of the two
    // chunks finishes second. Stretched copies clear their colour after all lines.
    const ClearValues cv = ClearValuesOf(c);
    const bool depthAlong = clear && cv.depth;
    const bool colorAlong = clear && cv.mask != 0 && step == 256;
    const u32 items = depthAlong || colorAlong ? std::max(lines, h) : lines;
    constexpr u32 kChunk = 8;
    const u32 chunks = (items + kChunk - 1) / kChunk;
    std::atomic<u8> borders[kEfbHeight / kChunk + 1] = {};  // chunks k and k + 1 done: borders[k] == 2
    ForChunks(c, chunks, 1, u64(items) * w, [&](u32 k0, u32 k1) {
        for (u32 k = k0; k < k1; ++k) {
            const u32 first = k * kChunk, end = std::min(items, first + kChunk);
            copyLines(std::min(first, lines), std::min(end, lines));
            if (depthAlong) ClearDepthRows(c, cv, l, w, t + std::min(first, h), t + std::min(end, h));
            if (!colorAlong) continue;
            const bool lower = k > 0, upper = k + 1 < chunks;
            ClearColorRows(c, cv, l, w, t + first + (lower ? 1 : 0), t + end - (upper ? 1 : 0));
            if (lower && borders[k - 1].fetch_add(1, std::memory_order_acq_rel) == 1) {
                ClearColorRows(c, cv, l, w, t + first - 1, t + first + 1);
            }
            if (upper && borders[k].fetch_add(1, std::memory_order_acq_rel) == 1) {
                ClearColorRows(c, cv, l, w, t + end - 1, t + end + 1);
            }
        }
    });
    c.raster.Metrics().copyClocks += w * h;
    if (clear && cv.mask != 0 && !colorAlong) {
        ForChunks(c, h, 16, u64(w) * h,
                  [&](u32 first, u32 end) { ClearColorRows(c, cv, l, w, t + first, t + end); });
    }
}

void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    Rec("GXSetTexCopySrc", left, top, wd, ht);
    Context& c = Ctx();
    c.texSrc[0] = left; c.texSrc[1] = top; c.texSrc[2] = wd; c.texSrc[3] = ht;
    Advance(10);
}

void GXSetTexCopyDst(u16 wd, u16 ht, GXTexFmt fmt, GXBool mipmap) {
    Rec("GXSetTexCopyDst", wd, ht, fmt, mipmap);
    Context& c = Ctx();
    if (!IsCopyFormat(fmt)) {
        Report(GX_HOST_ERR_UNSUPPORTED, "copy format " + std::to_string(fmt) + " is not supported");
    }
    c.texDstW = wd;
    c.texDstH = ht;
    c.texDstFmt = fmt;
    c.texDstMip = mipmap != 0;
    Advance(10);
}

void GXCopyTex(void* dest, GXBool clear) {
    Rec("GXCopyTex", dest, clear);
    Context& c = Ctx();
    const u32 fmt = c.texDstFmt;
    u8* out = static_cast<u8*>(dest);
    // Only a copy waits for the drawing before it; a clear alone is queued.
    const bool copies = out && IsCopyFormat(fmt) && c.texDstW > 0 && c.texDstH > 0;
    if (copies) c.raster.Flush();
    Advance(10);
    u32 l, t, w, h;
    if (!ClipRect(c.texSrc, l, t, w, h)) return;
    bool clearedAlong = false;
    if (copies) {
        const bool depth = IsDepthFormat(fmt);
        const u32 scale = c.texDstMip ? 2 : 1;
        const u32 dw = std::min<u32>(c.texDstW, w / scale), dh = std::min<u32>(c.texDstH, h / scale);
        const u32* src = depth ? c.raster.Depth() : c.raster.ColorRect(l, t, w, h);
        const bool tiled = !depth && scale == 1 && (fmt == GX_TF_RGBA8 || fmt == GX_TF_RGB565);
        const bool nibbles = !depth && scale == 1 && (fmt == GX_CTF_R4 || fmt == GX_TF_I4);
        // A tile copy of the whole source rectangle clears each row right
        // after copying it, in the same hand-off.
        const ClearValues cv = ClearValuesOf(c);
        const bool clearAlong = clear && (tiled || nibbles) && dw == w && dh == h;
        if (clearAlong && cv.mask != 0) c.raster.SettleRect(l, t, w, h, true, c.rs.pixelFmt);
        clearedAlong = clearAlong;
        if (tiled) {
            // The common copies (the picture as a texture, the blur's half
            // size copy): each texel straight into its tile, rows of tiles
            // over the workers.
            const u32 tilesX = (c.texDstW + 3) / 4, tileRows = (dh + 3) / 4;
            // A copy that fills the whole texture also hands the cache its
            // texels (decoding RGBA8 gives the frame buffer's words back).
            std::shared_ptr<DecodedTexture> decoded;
            if (dw == c.texDstW && dh == c.texDstH) decoded = c.texCache.Recycle(out, dw, dh, fmt);
            u32* texels = decoded ? decoded->levels[0].texels.data() : nullptr;
            u32* pairs = decoded && !decoded->pairs.empty() ? decoded->pairs.data() : nullptr;
            auto copyTiles = [&](u32 r0, u32 r1) {
                for (u32 y = r0 * 4; y < std::min(dh, r1 * 4); ++y) {
                    const u32* row = src + (t + y) * kEfbWidth + l;
                    if (fmt == GX_TF_RGB565) {
                        u8* tiles565 = out + (y / 4) * tilesX * 32 + (y % 4) * 8;
                        u32* decodedRow = texels ? texels + size_t(y) * dw : nullptr;
                        for (u32 x = 0; x < dw; ++x) {
                            const u32 p = row[x];
                            const u32 v = ((p & 0xF8) << 8) | ((p >> 5) & 0x7E0) | ((p >> 19) & 0x1F);
                            u8* q = tiles565 + (x / 4) * 32 + (x % 4) * 2;
                            q[0] = u8(v >> 8);
                            q[1] = u8(v);
                            if (decodedRow) decodedRow[x] = Decode565(v);
                        }
                        if (pairs) {
                            std::memcpy(pairs + size_t(y) * (dw + 1), decodedRow, size_t(dw) * 4);
                            pairs[size_t(y) * (dw + 1) + dw] = decodedRow[0];
                        }
                        continue;
                    }
                    if (texels) std::memcpy(texels + size_t(y) * dw, row, size_t(dw) * 4);
                    if (pairs) {
                        std::memcpy(pairs + size_t(y) * (dw + 1), row, size_t(dw) * 4);
                        pairs[size_t(y) * (dw + 1) + dw] = row[0];
                    }
                    u8* tiles = out + (y / 4) * tilesX * 64 + (y % 4) * 8;
                    u32 x = 0;
                    // A tile's row of four at a time: turned left by a byte each
                    // pixel's word is A R G B, its low half the AR bytes and its
                    // high half the GB bytes, packed (sign-extended, so the
                    // saturating pack keeps them) into one register's two halves.
                    for (; x + 4 <= dw; x += 4) {
                        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                        const __m128i argb = _mm_or_si128(_mm_slli_epi32(p, 8), _mm_srli_epi32(p, 24));
                        const __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(argb, 16), 16),
                                                          _mm_srai_epi32(argb, 16));
                        u8* q = tiles + (x / 4) * 64;
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), v);
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 32), _mm_unpackhi_epi64(v, v));
                    }
                    for (; x < dw; ++x) {
                        const u32 p = row[x];
                        u8* q = tiles + (x / 4) * 64 + (x % 4) * 2;
                        q[0] = u8(p >> 24);
                        q[1] = u8(p);
                        q[32] = u8(p >> 8);
                        q[33] = u8(p >> 16);
                    }
                }
            };
            const u32 size = TexLevelSize(dw, dh, fmt);
            CopyTileRows(c, tileRows, 2, u64(dw) * dh, out, tilesX * (fmt == GX_TF_RGBA8 ? 64 : 32), 4,
                         decoded != nullptr, size, clearAlong ? &cv : nullptr, l, t, w, h, copyTiles);
            if (decoded) AdoptHashed(c, out, dw, dh, fmt, std::move(decoded), size);
        }
        // Four-bit copies (the shadow's): two texels a byte straight into
        // their 8 x 8 tiles, tile rows over the workers; a copy filling its
        // texture hands the cache the texels an I4 read decodes.
        if (nibbles) {
            const u32 tilesX = (c.texDstW + 7) / 8, tileRows = (dh + 7) / 8;
            std::shared_ptr<DecodedTexture> decoded;
            if (dw == c.texDstW && dh == c.texDstH) decoded = c.texCache.Recycle(out, dw, dh, GX_TF_I4);
            u32* texels = decoded ? decoded->levels[0].texels.data() : nullptr;
            u32* pairs = decoded && !decoded->pairs.empty() ? decoded->pairs.data() : nullptr;
            const bool red = fmt == GX_CTF_R4;
            auto nibble = [red](u32 p) {
                const u32 r = Ch(p, 0);
                return red ? r >> 4 : std::min<u32>(Luma(s32(r), s32(Ch(p, 1)), s32(Ch(p, 2))), 255) >> 4;
            };
            auto copyNibbles = [&](u32 r0, u32 r1) {
                for (u32 y = r0 * 8; y < std::min(dh, r1 * 8); ++y) {
                    const u32* row = src + (t + y) * kEfbWidth + l;
                    u8* tiles = out + (y / 8) * tilesX * 32 + (y % 8) * 4;
                    u32 x = 0;
                    for (; x + 2 <= dw; x += 2) tiles[(x / 8) * 32 + (x % 8) / 2] = u8(nibble(row[x]) << 4 | nibble(row[x + 1]));
                    if (x < dw) {
                        u8& b = tiles[(x / 8) * 32 + (x % 8) / 2];
                        b = u8((b & 0x0F) | nibble(row[x]) << 4);
                    }
                    if (!texels) continue;
                    u32* decodedRow = texels + size_t(y) * dw;
                    for (x = 0; x < dw; ++x) decodedRow[x] = nibble(row[x]) * 17 * 0x01010101u;
                    if (pairs) {
                        std::memcpy(pairs + size_t(y) * (dw + 1), decodedRow, size_t(dw) * 4);
                        pairs[size_t(y) * (dw + 1) + dw] = decodedRow[0];
                    }
                }
            };
            const u32 size = TexLevelSize(dw, dh, GX_TF_I4);
            CopyTileRows(c, tileRows, 1, u64(dw) * dh, out, tilesX * 32, 8, decoded != nullptr, size,
                         clearAlong ? &cv : nullptr, l, t, w, h, copyNibbles);
            if (decoded) AdoptHashed(c, out, dw, dh, GX_TF_I4, std::move(decoded), size);
        }
        // The other formats texel by texel, groups of eight rows over the
        // workers: no tile is taller, so the groups write apart.
        auto copyRows = [&](u32 g0, u32 g1) {
          for (u32 y = g0 * 8; y < std::min(dh, g1 * 8); ++y) {
            for (u32 x = 0; x < dw; ++x) {
                u32 v, v2;
                if (depth) {
                    u64 z = 0;
                    for (u32 j = 0; j < scale; ++j)
                        for (u32 i = 0; i < scale; ++i) z += src[(t + y * scale + j) * kEfbWidth + l + x * scale + i];
                    EncodeDepth(fmt, u32(z / (scale * scale)), v, v2);
                } else {
                    u32 sum[4] = {0, 0, 0, 0};
                    for (u32 j = 0; j < scale; ++j)
                        for (u32 i = 0; i < scale; ++i) {
                            const u32 p = src[(t + y * scale + j) * kEfbWidth + l + x * scale + i];
                            for (int k = 0; k < 4; ++k) sum[k] += Ch(p, k);
                        }
                    const u32 n = scale * scale;
                    EncodeColor(fmt, PackRGBA(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n), v, v2);
                }
                PutTexel(out, c.texDstW, fmt, x, y, v, v2);
            }
          }
        };
        if (!tiled && !nibbles) ForChunks(c, (dh + 7) / 8, 1, u64(dw) * dh * scale * scale, copyRows);
        c.texCache.InvalidateRange(out, GXGetTexBufferSize(c.texDstW, c.texDstH, fmt, GX_FALSE, 0));
        c.rsDirty = true;
    }
    c.raster.Metrics().copyClocks += w * h;
    if (clear && !clearedAlong) ClearRect(c, l, t, w, h);
}
