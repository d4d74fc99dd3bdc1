#include "platform/vi/VI.h"
#include "platform/vi/VIXfbRows.h"

#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

#include <emmintrin.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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
    OSTime lastRetrace = 0;  // headless: the virtual time of the last retrace
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    u32 presented = 0;
    VIHostPresentHook presentHook = nullptr;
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

// When the clock's count becomes `count` (rounded up: by then ClockRetraces says so).
std::chrono::steady_clock::time_point RetraceTime(const VIState& s, u32 count) {
    const f64 ns = std::ceil(f64(count) * 1e9 / FieldRate(s.mode)) + 1;
    return s.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(s64(ns)));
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
    // Runs dump thousands of frames: the fastest deflate and one row filter
    // keep the writing a small part of a frame's time (the pixels are the same).
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (u32 y = 0; y < h; ++y) png_write_row(png, const_cast<u8*>(rgb + size_t(y) * w * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// VISetGamma's curve as a table; false for 1.0, which changes nothing.
bool GammaTable(u32 gamma, u8 table[256]) {
    if (gamma == VI_GM_1_0 || gamma == 0) return false;
    const f32 g = f32(gamma) / 10.0f;
    for (int i = 0; i < 256; ++i) table[i] = u8(std::lround(std::pow(i / 255.0f, 1.0f / g) * 255.0f));
    return true;
}

// The shown picture into the window, converted once straight into its
// picture buffer; nothing when no one can see it (lock held).
void ShowInWindow(const VIState& s, u32 w, u32 h) {
    int pitch = 0;
    u32* px = HostWindowLockPicture(int(w), int(h), pitch);
    if (px == nullptr) return;
    if (s.current && !s.black) {
        VIHostXfbToXRGB(static_cast<const u8*>(s.current), w, h, px, u32(pitch));
        u8 table[256];
        if (GammaTable(s.gamma, table)) {
            for (u32 y = 0; y < h; ++y) {
                u32* row = reinterpret_cast<u32*>(reinterpret_cast<u8*>(px) + size_t(y) * pitch);
                for (u32 x = 0; x < w; ++x) {
                    const u32 v = row[x];
                    row[x] = u32(table[v >> 16 & 255]) << 16 | u32(table[v >> 8 & 255]) << 8 | table[v & 255];
                }
            }
        }
    } else {
        for (u32 y = 0; y < h; ++y) std::memset(reinterpret_cast<u8*>(px) + size_t(y) * pitch, 0, size_t(w) * 4);
    }
    HostWindowPresentPicture();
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
    if (!opt.dumpFramesDir.empty()) {
        s.rgb.assign(size_t(w) * h * 3, 0);
        if (s.current && !s.black) {
            VIHostXfbToRGB(static_cast<const u8*>(s.current), w, h, s.rgb.data());
            u8 table[256];
            if (GammaTable(s.gamma, table)) {
                for (u8& v : s.rgb) v = table[v];
            }
        }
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
        ShowInWindow(s, w, h);
    }
    s.lastShown = std::chrono::steady_clock::now();
    ++s.presented;
}

// One headless retrace (lock held on entry and return). The clock moves to
// the next field boundary: the main thread's own sleeps within a frame (which
// move the clock when a thread sleeps on it) never lengthen the frame, so
// every frame lasts one field while those sleeps stay within it. The lock is
// let go meanwhile: moving the clock waits until every thread of ours is idle,
// and one of them may be asking for the retrace count.
void VirtualRetrace(VIState& s, std::unique_lock<std::mutex>& g) {
    if (s.pre) s.pre(s.retraces + 1);
    ++s.retraces;
    const OSTime period = OS_TIMER_CLOCK / FieldRate(s.mode);
    const OSTime now = OSGetTime();
    if (now < s.lastRetrace) s.lastRetrace = now;  // initialised before the clock turned virtual
    OSTime fields = now > s.lastRetrace ? (now - s.lastRetrace + period - 1) / period : 1;
    if (fields < 1) fields = 1;
    const OSTime target = s.lastRetrace + fields * period;
    s.lastRetrace = target;
    const VIRetraceCallback post = s.post;
    const u32 count = s.retraces;
    g.unlock();
    OSAdvanceVirtualTime(target - now);
    g.lock();
    if (post) post(count);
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

namespace {

// Converts one row from pixel x (even): put8(x, r, g, b) takes pixels
// x .. x + 7 (the channels in the low eight bytes of each register),
// put1(x, r, g, b) a single pixel.
template <class Put8, class Put1>
void ConvertRow(const u8* row, u32 width, Put8 put8, Put1 put1, u32 x = 0) {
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
        put8(x, channel(c, e, wR, nullptr, nullptr), channel(c, d, wG, &e, &wG2), channel(c, d, wB, nullptr, nullptr));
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
            put1(x + k, Clamp8((l + cr) >> 8), Clamp8((l + cg) >> 8), Clamp8((l + cb) >> 8));
        }
    }
}

u32 XfbStride(u32 width) { return ((width + 15) & ~15u) * 2; }

}  // namespace

void VIHostXfbToRGB(const u8* xfb, u32 width, u32 height, u8* rgb) {
    for (u32 y = 0; y < height; ++y) {
        u8* out = rgb + size_t(y) * width * 3;
        auto put8 = [out](u32 x, __m128i r, __m128i g, __m128i b) {
            alignas(16) u8 rs[16], gs[16], bs[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(rs), r);
            _mm_store_si128(reinterpret_cast<__m128i*>(gs), g);
            _mm_store_si128(reinterpret_cast<__m128i*>(bs), b);
            u8* o = out + size_t(x) * 3;
            for (u32 k = 0; k < 8; ++k) {
                o[k * 3] = rs[k];
                o[k * 3 + 1] = gs[k];
                o[k * 3 + 2] = bs[k];
            }
        };
        auto put1 = [out](u32 x, u8 r, u8 g, u8 b) {
            u8* o = out + size_t(x) * 3;
            o[0] = r;
            o[1] = g;
            o[2] = b;
        };
        ConvertRow(xfb + size_t(y) * XfbStride(width), width, put8, put1);
    }
}

void VIHostXfbToXRGB(const u8* xfb, u32 width, u32 height, u32* out, u32 pitch) {
    const bool wide = VIHostHasWideRows();
    for (u32 y = 0; y < height; ++y) {
        u32* row = reinterpret_cast<u32*>(reinterpret_cast<u8*>(out) + size_t(y) * pitch);
        // B, G, R, 0 bytes are the words 0x00RRGGBB.
        auto put8 = [row](u32 x, __m128i r, __m128i g, __m128i b) {
            const __m128i bg = _mm_unpacklo_epi8(b, g), r0 = _mm_unpacklo_epi8(r, _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_unpacklo_epi16(bg, r0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), _mm_unpackhi_epi16(bg, r0));
        };
        auto put1 = [row](u32 x, u8 r, u8 g, u8 b) { row[x] = u32(r) << 16 | u32(g) << 8 | b; };
        const u8* in = xfb + size_t(y) * XfbStride(width);
        const u32 done = wide ? VIHostXfbRowToXRGB512(in, width, row) : 0;
        ConvertRow(in, width, put8, put1, done);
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
    ShowInWindow(s, w, h);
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
    s.lastRetrace = OSGetTime();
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
    std::unique_lock<std::mutex> g(s.lock);
    if (!s.nextPending) return;
    s.nextPending = false;
    s.current = s.next;
    const u32 before = s.presented;
    Present(s);
    if (Headless()) VirtualRetrace(s, g);
    const u32 presented = s.presented;
    const VIHostPresentHook hook = s.presentHook;
    g.unlock();
    // Outside the lock: the hook may ask VI again.
    if (hook != nullptr && presented != before) hook(presented);
}

VIHostPresentHook VIHostSetPresentHook(VIHostPresentHook hook) {
    VIState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const VIHostPresentHook old = s.presentHook;
    s.presentHook = hook;
    return old;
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
    if (Headless()) return s.retraces;
    const u32 count = ClockRetraces(s);
    // The present polls this count with yields: it sleeps until the next retrace.
    OSHostPollQuietUntil(RetraceTime(s, count + 1));
    return count;
}

void VIWaitForRetrace() {
    VIState& s = State();
    std::unique_lock<std::mutex> g(s.lock);
    if (Headless()) {
        VirtualRetrace(s, g);
        return;
    }
    const u32 target = ClockRetraces(s) + 1;
    const auto when = RetraceTime(s, target);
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
