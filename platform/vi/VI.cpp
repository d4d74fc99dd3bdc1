#include "platform/vi/VI.h"

#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSTime.h"

#include <emmintrin.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct VIState {
    std::mutex lock;
    GXRenderModeObj mode{};
    void* next = nullptr;
    void* current = nullptr;
    bool nextPending = false;
    bool black = true;
    u32 gamma = VI_GM_1_0;
    BOOL dimming = 1;
    u32 retraces = 0;  // headless count
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    u32 presented = 0;
    bool windowTried = false;
    std::chrono::steady_clock::time_point lastShown = std::chrono::steady_clock::now();
    VIRetraceCallback pre = nullptr, post = nullptr;
    std::vector<u8> rgb;
};

std::atomic<s32> gTvFormat{-1};
std::atomic<s32> gDtvStatus{-1};
std::atomic<VIHostRetraceSource> gRetraceSource{nullptr};

VIState& State() {
    static VIState s;
    return s;
}

bool Headless() { return OSIsVirtualTime(); }

u32 FieldRate(const GXRenderModeObj& m) {
    const u32 format = m.viTVmode / 4, scan = m.viTVmode & 3;
    return (format == VI_PAL && scan == VI_INTERLACE) ? 50 : 60;
}

u32 ClockRetraces(const VIState& s) {
    const auto elapsed = std::chrono::steady_clock::now() - s.start;
    const f64 sec = std::chrono::duration<f64>(elapsed).count();
    return u32(sec * FieldRate(s.mode));
}

u8 Clamp8(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void WritePng(const std::string& path, const u8* rgb, u32 w, u32 h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "VI: cannot write %s\n", path.c_str());
        return;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "VI: cannot write %s\n", path.c_str());
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (u32 y = 0; y < h; ++y) png_write_row(png, const_cast<u8*>(rgb + size_t(y) * w * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Shows the current frame buffer (called with the lock held).
void Present(VIState& s) {
    const u32 w = s.mode.fbWidth, h = s.mode.xfbHeight;
    const HostOptions& opt = HostGetOptions();
    if (w == 0 || h == 0) return;
    // Headless without dumps nobody looks at the picture: skip converting it.
    if (opt.headless && opt.dumpFramesDir.empty()) {
        ++s.presented;
        return;
    }
    s.rgb.assign(size_t(w) * h * 3, 0);
    if (s.current && !s.black) {
        VIHostXfbToRGB(static_cast<const u8*>(s.current), w, h, s.rgb.data());
        if (s.gamma != VI_GM_1_0 && s.gamma != 0) {
            const f32 g = f32(s.gamma) / 10.0f;
            u8 table[256];
            for (int i = 0; i < 256; ++i) table[i] = u8(std::lround(std::pow(i / 255.0f, 1.0f / g) * 255.0f));
            for (u8& v : s.rgb) v = table[v];
        }
    }
    if (!opt.dumpFramesDir.empty()) {
        if (s.presented == 0) {
            std::error_code ignored;  // a failure shows up as "cannot write" below
            std::filesystem::create_directories(opt.dumpFramesDir, ignored);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05u.png", s.presented);
        WritePng(opt.dumpFramesDir + name, s.rgb.data(), w, h);
    }
    if (!opt.headless) {
        if (!s.windowTried) {
            s.windowTried = true;
            HostWindowOpen(int(w), int(h), "fitness");
        }
        if (HostWindowIsOpen()) HostWindowPresentRGB(s.rgb.data(), int(w), int(h));
    }
    s.lastShown = std::chrono::steady_clock::now();
    ++s.presented;
}

// One headless retrace (lock held).
void VirtualRetrace(VIState& s) {
    if (s.pre) s.pre(s.retraces + 1);
    ++s.retraces;
    OSAdvanceVirtualTime(OS_TIMER_CLOCK / FieldRate(s.mode));
    if (s.post) s.post(s.retraces);
}

GXRenderModeObj DefaultMode(u32 format) {
    GXRenderModeObj m{};
    m.viTVmode = VI_TVMODE(format, VI_INTERLACE);
    m.fbWidth = 640;
    m.efbHeight = 480;
    m.xfbHeight = format == VI_PAL ? 574 : 480;
    m.viXOrigin = 40;
    m.viYOrigin = 0;
    m.viWidth = 640;
    m.viHeight = m.xfbHeight;
    m.xFBmode = VI_XFBMODE_DF;
    return m;
}

}  // namespace

void VIHostXfbToRGB(const u8* xfb, u32 width, u32 height, u8* rgb) {
    const u32 stride = ((width + 15) & ~15u) * 2;
    for (u32 y = 0; y < height; ++y) {
        const u8* row = xfb + size_t(y) * stride;
        u8* out = rgb + size_t(y) * width * 3;
        u32 x = 0;
        // Eight pixels (four pairs) at a time, the scalar steps below lane by
        // lane in 32 bits; packing clamps to 0 .. 255.
        const __m128i zero = _mm_setzero_si128();
        const __m128i lowByte = _mm_set1_epi16(0xFF), k16 = _mm_set1_epi16(16), k128 = _mm_set1_epi16(128);
        const __m128i round = _mm_set1_epi32(128);
        const __m128i wR = _mm_set1_epi32(298 | 409 << 16), wG = _mm_set1_epi32(298 | (-100 * 65536));
        const __m128i wG2 = _mm_set1_epi32(u16(-208)), wB = _mm_set1_epi32(298 | 516 << 16);
        for (; x + 8 <= width; x += 8) {
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 2));
            const __m128i c = _mm_sub_epi16(_mm_and_si128(q, lowByte), k16);
            const __m128i ch = _mm_sub_epi16(_mm_srli_epi16(q, 8), k128);  // d0 e0 d1 e1 ...
            const __m128i d = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ch, 0xA0), 0xA0);
            const __m128i e = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ch, 0xF5), 0xF5);
            auto channel = [&](__m128i a, __m128i b, __m128i w, const __m128i* extra, const __m128i* w2) {
                __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w);
                __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w);
                if (extra) {
                    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(*extra, zero), *w2));
                    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(*extra, zero), *w2));
                }
                lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 8);
                hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 8);
                const __m128i v = _mm_packs_epi32(lo, hi);
                return _mm_packus_epi16(v, v);
            };
            alignas(16) u8 r[16], g[16], b[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(r), channel(c, e, wR, nullptr, nullptr));
            _mm_store_si128(reinterpret_cast<__m128i*>(g), channel(c, d, wG, &e, &wG2));
            _mm_store_si128(reinterpret_cast<__m128i*>(b), channel(c, d, wB, nullptr, nullptr));
            u8* o = out + size_t(x) * 3;
            for (u32 k = 0; k < 8; ++k) {
                o[k * 3] = r[k];
                o[k * 3 + 1] = g[k];
                o[k * 3 + 2] = b[k];
            }
        }
        // Both pixels of a pair share their chroma terms.
        for (; x < width; x += 2) {
            const u8* pair = row + x * 2;
            const s32 d = s32(pair[1]) - 128;
            const s32 e = s32(pair[3]) - 128;
            const s32 cr = 409 * e + 128, cg = -100 * d - 208 * e + 128, cb = 516 * d + 128;
            const u32 n = x + 1 < width ? 2 : 1;
            for (u32 k = 0; k < n; ++k) {
                const s32 l = 298 * (s32(pair[2 * k]) - 16);
                u8* o = out + (x + k) * 3;
                o[0] = Clamp8((l + cr) >> 8);
                o[1] = Clamp8((l + cg) >> 8);
                o[2] = Clamp8((l + cb) >> 8);
            }
        }
    }
}

void VIHostRefreshWindow() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const u32 w = s.mode.fbWidth, h = s.mode.xfbHeight;
    if (!HostWindowIsOpen() || s.current == nullptr || w == 0 || h == 0) return;
    // The frame loop presents every retrace; only a stalled picture is redrawn,
    // at most at the field rate.
    const auto now = std::chrono::steady_clock::now();
    if (now - s.lastShown < std::chrono::milliseconds(1000 / FieldRate(s.mode))) return;
    s.lastShown = now;
    s.rgb.assign(size_t(w) * h * 3, 0);
    if (!s.black) VIHostXfbToRGB(static_cast<const u8*>(s.current), w, h, s.rgb.data());
    HostWindowPresentRGB(s.rgb.data(), int(w), int(h));
}

void VIInit() {
    HostSetRefreshHook(&VIHostRefreshWindow);
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = DefaultMode(VIGetTvFormat());
    s.next = s.current = nullptr;
    s.nextPending = false;
    s.black = true;
    s.gamma = VI_GM_1_0;
    s.retraces = 0;
    s.start = std::chrono::steady_clock::now();
    s.presented = 0;
}

void VIConfigure(const GXRenderModeObj* rm) {
    if (!rm) return;
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = *rm;
}

void VISetNextFrameBuffer(void* fb) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.next = fb;
    s.nextPending = true;
}

void VIFlush() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.nextPending) return;
    s.nextPending = false;
    s.current = s.next;
    Present(s);
    if (Headless()) VirtualRetrace(s);
}

void* VIGetNextFrameBuffer() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.next;
}

void* VIGetCurrentFrameBuffer() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.current;
}

void VISetBlack(BOOL black) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.black = black != 0;
}

u32 VIGetRetraceCount() {
    if (VIHostRetraceSource source = gRetraceSource.load()) return source();
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return Headless() ? s.retraces : ClockRetraces(s);
}

void VIWaitForRetrace() {
    VIState& s = State();
    std::unique_lock<std::mutex> g(s.lock);
    if (Headless()) {
        VirtualRetrace(s);
        return;
    }
    const u32 target = ClockRetraces(s) + 1;
    const u32 rate = FieldRate(s.mode);
    const auto when = s.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<f64>(f64(target) / rate));
    VIRetraceCallback pre = s.pre, post = s.post;
    g.unlock();
    std::this_thread::sleep_until(when);
    if (pre) pre(target);
    if (post) post(target);
}

u32 VIGetTvFormat() {
    const s32 forced = gTvFormat.load();
    if (forced >= 0) return u32(forced);
    switch (HostGetOptions().tv) {
    case HostTvFormat::Pal: return VI_PAL;
    case HostTvFormat::Eurgb60: return VI_EURGB60;
    default: return VI_NTSC;
    }
}

u32 VIGetDTVStatus() {
    const s32 forced = gDtvStatus.load();
    return forced >= 0 ? u32(forced) : 1;
}

void VIHostSetTvFormat(s32 format) { gTvFormat.store(format); }
void VIHostSetDTVStatus(s32 status) { gDtvStatus.store(status); }
void VIHostSetRetraceSource(VIHostRetraceSource source) { gRetraceSource.store(source); }

u32 VIGetScanMode() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.mode.viTVmode & 3;
}

u32 VIGetNextField() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if ((s.mode.viTVmode & 3) != VI_INTERLACE) return VI_FIELD_ABOVE;
    const u32 count = Headless() ? s.retraces : ClockRetraces(s);
    return (count & 1) ? VI_FIELD_BELOW : VI_FIELD_ABOVE;
}

void VISetGamma(u32 gamma) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.gamma = gamma;
}

BOOL VIEnableDimming(BOOL enable) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const BOOL old = s.dimming;
    s.dimming = enable ? 1 : 0;
    return old;
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    VIRetraceCallback old = s.pre;
    s.pre = cb;
    return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    VIRetraceCallback old = s.post;
    s.post = cb;
    return old;
}

u32 VIHostPresentedFrames() {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.presented;
}
