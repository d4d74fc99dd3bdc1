// Video output: retraces in virtual time, frame buffers, YUV to RGB and frame dumps.
#include "platform/vi/VI.h"

#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

GXRenderModeObj Mode(u32 tvMode, u16 w, u16 h) {
    GXRenderModeObj m{};
    m.viTVmode = tvMode;
    m.fbWidth = w;
    m.efbHeight = h;
    m.xfbHeight = h;
    m.viWidth = w;
    m.viHeight = h;
    return m;
}

// Fills an XFB with one colour given as Y, Cb, Cr.
std::vector<u8> SolidXfb(u32 w, u32 h, u8 y, u8 cb, u8 cr) {
    std::vector<u8> xfb(((w + 15) & ~15u) * 2 * h);
    for (size_t i = 0; i < xfb.size(); i += 4) {
        xfb[i] = y;
        xfb[i + 1] = cb;
        xfb[i + 2] = y;
        xfb[i + 3] = cr;
    }
    return xfb;
}

class VITest : public testing::Test {
protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        HostGetOptions().headless = true;
        HostGetOptions().dumpFramesDir.clear();
        VIInit();
    }
    void TearDown() override {
        HostGetOptions().dumpFramesDir.clear();
        OSSetVirtualTime(false);
    }
};

}  // namespace

TEST_F(VITest, HeadlessRetraceAdvancesVirtualTimeByOneField) {
    const GXRenderModeObj ntsc = Mode(VI_TVMODE(VI_NTSC, VI_INTERLACE), 640, 480);
    VIConfigure(&ntsc);
    const OSTime t0 = OSGetTime();
    const u32 r0 = VIGetRetraceCount();
    VIWaitForRetrace();
    EXPECT_EQ(r0 + 1, VIGetRetraceCount());
    EXPECT_EQ(OS_TIMER_CLOCK / 60, OSGetTime() - t0);
    const GXRenderModeObj pal = Mode(VI_TVMODE(VI_PAL, VI_INTERLACE), 640, 574);
    VIConfigure(&pal);
    const OSTime t1 = OSGetTime();
    VIWaitForRetrace();
    EXPECT_EQ(OS_TIMER_CLOCK / 50, OSGetTime() - t1);
}

// The main thread's sleeps move the clock while a thread of ours sleeps on it;
// the retrace then goes to the next field boundary, so such sleeps within a
// frame never lengthen it, and a sleep past a boundary costs whole fields.
TEST_F(VITest, HeadlessRetraceGoesToTheNextFieldBoundary) {
    const GXRenderModeObj ntsc = Mode(VI_TVMODE(VI_NTSC, VI_INTERLACE), 640, 480);
    VIConfigure(&ntsc);
    constexpr OSTime kField = OS_TIMER_CLOCK / 60;
    std::atomic<bool> stop{false};
    OSThread sleeper;
    ASSERT_TRUE(OSCreateThread(
        &sleeper,
        [](void* raw) -> void* {
            while (!static_cast<std::atomic<bool>*>(raw)->load()) OSSleepTicks(OSMillisecondsToTicks(1));
            return nullptr;
        },
        &stop, nullptr, 0, 16, 0, "Sleeper"));
    OSResumeThread(&sleeper);
    VIWaitForRetrace();
    const OSTime t0 = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(t0 + OSMillisecondsToTicks(5), OSGetTime());
    VIWaitForRetrace();
    EXPECT_EQ(t0 + kField, OSGetTime());
    VIWaitForRetrace();
    EXPECT_EQ(t0 + 2 * kField, OSGetTime());
    OSSleepTicks(OSMillisecondsToTicks(20));  // past one boundary
    VIWaitForRetrace();
    EXPECT_EQ(t0 + 4 * kField, OSGetTime());
    stop.store(true);
    OSJoinThread(&sleeper, nullptr);
}

TEST_F(VITest, PresentIsOneRetraceAndSwapsFrameBuffers) {
    const GXRenderModeObj m = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 32, 8);
    VIConfigure(&m);
    std::vector<u8> a = SolidXfb(32, 8, 16, 128, 128), b = SolidXfb(32, 8, 235, 128, 128);
    const u32 r0 = VIGetRetraceCount();
    VISetNextFrameBuffer(a.data());
    EXPECT_EQ(a.data(), VIGetNextFrameBuffer());
    EXPECT_EQ(nullptr, VIGetCurrentFrameBuffer());
    VIFlush();
    EXPECT_EQ(a.data(), VIGetCurrentFrameBuffer());
    EXPECT_EQ(r0 + 1, VIGetRetraceCount());
    VIFlush();  // nothing new to show: no retrace
    EXPECT_EQ(r0 + 1, VIGetRetraceCount());
    VISetNextFrameBuffer(b.data());
    VIFlush();
    EXPECT_EQ(b.data(), VIGetCurrentFrameBuffer());
    EXPECT_EQ(2u, VIHostPresentedFrames());
    EXPECT_EQ(VI_PROGRESSIVE, VIGetScanMode());
}

TEST_F(VITest, YuvToRgbOfKnownColours) {
    struct Case { u8 y, cb, cr; u8 r, g, b; };
    const Case cases[] = {
        {235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0}, {81, 90, 240, 255, 0, 0},
        {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255},
    };
    for (const Case& c : cases) {
        std::vector<u8> xfb = SolidXfb(16, 1, c.y, c.cb, c.cr);
        u8 rgb[16 * 3];
        VIHostXfbToRGB(xfb.data(), 16, 1, rgb);
        EXPECT_NEAR(c.r, rgb[3], 2) << int(c.y);
        EXPECT_NEAR(c.g, rgb[4], 2) << int(c.y);
        EXPECT_NEAR(c.b, rgb[5], 2) << int(c.y);
    }
}

// Every luma against both chroma extremes and the centre, each pixel of a
// pair with its own luma, on odd widths whose last pixel has no partner:
// 5 is all pairs one by one, 21 two runs of eight pixels and the rest, 77
// two runs of 32 (the window's conversion where the processor has AVX-512),
// one of eight and the rest.
TEST_F(VITest, YuvToRgbOfEveryLumaOnAnOddWidth) {
    for (const u32 w : {5u, 21u, 77u}) {
        const u32 stride = ((w + 15) & ~15u) * 2;
        for (const u8 cb : {u8(0), u8(128), u8(255)}) {
            for (const u8 cr : {u8(0), u8(128), u8(255)}) {
                for (u32 y0 = 0; y0 < 256; ++y0) {
                    std::vector<u8> xfb(stride, 0);
                    std::vector<u8> ys(w + 1), cbs(w), crs(w);
                    for (u32 x = 0; x < w + 1; ++x) ys[x] = u8(x % 2 ? (255 - y0) ^ (x * 40) : y0 * (x + 1));
                    for (u32 p = 0; p < (w + 1) / 2; ++p) {
                        // Later pairs turn the chroma about, so that lanes differ.
                        const u8 pb = p % 2 ? u8(255 - cb) : cb, pr = p % 3 == 1 ? u8(255 - cr) : cr;
                        xfb[p * 4 + 0] = ys[2 * p];
                        xfb[p * 4 + 1] = pb;
                        xfb[p * 4 + 2] = ys[2 * p + 1];
                        xfb[p * 4 + 3] = pr;
                        cbs[2 * p] = pb;
                        crs[2 * p] = pr;
                        if (2 * p + 1 < w) { cbs[2 * p + 1] = pb; crs[2 * p + 1] = pr; }
                    }
                    std::vector<u8> rgb((w + 1) * 3);
                    rgb[w * 3] = 0xA5;
                    VIHostXfbToRGB(xfb.data(), w, 1, rgb.data());
                    EXPECT_EQ(0xA5, rgb[w * 3]);  // nothing past the width
                    // The window's words: the same pixels, 0x00RRGGBB.
                    std::vector<u32> xrgb(w + 1, 0xA5A5A5A5u);
                    VIHostXfbToXRGB(xfb.data(), w, 1, xrgb.data(), (w + 1) * 4);
                    EXPECT_EQ(0xA5A5A5A5u, xrgb[w]);
                    auto clamp = [](s32 v) { return s32(std::clamp(v, 0, 255)); };
                    for (u32 x = 0; x < w; ++x) {
                        const s32 c = s32(ys[x]) - 16, d = s32(cbs[x]) - 128, e = s32(crs[x]) - 128;
                        const s32 r = clamp((298 * c + 409 * e + 128) >> 8);
                        const s32 g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
                        const s32 b = clamp((298 * c + 516 * d + 128) >> 8);
                        ASSERT_EQ(r, rgb[x * 3]) << w << " " << y0 << " " << x;
                        ASSERT_EQ(g, rgb[x * 3 + 1]) << w << " " << y0 << " " << x;
                        ASSERT_EQ(b, rgb[x * 3 + 2]) << w << " " << y0 << " " << x;
                        ASSERT_EQ(u32(r << 16 | g << 8 | b), xrgb[x]) << w << " " << y0 << " " << x;
                    }
                }
            }
        }
    }
}

TEST_F(VITest, DumpsEveryPresentedFrameAsPng) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vi_test_dump";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HostGetOptions().dumpFramesDir = dir.string();
    const GXRenderModeObj m = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 16, 4);
    VIConfigure(&m);
    VISetBlack(0);
    std::vector<u8> xfb = SolidXfb(16, 4, 81, 90, 240);
    for (int i = 0; i < 2; ++i) {
        VISetNextFrameBuffer(xfb.data());
        VIFlush();
    }
    for (const char* name : {"frame_00000.png", "frame_00001.png"}) {
        const std::filesystem::path p = dir / name;
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        FILE* f = std::fopen(p.string().c_str(), "rb");
        ASSERT_NE(nullptr, f);
        u8 sig[8] = {};
        EXPECT_EQ(8u, std::fread(sig, 1, 8, f));
        std::fclose(f);
        EXPECT_EQ(0x89, sig[0]);
        EXPECT_EQ('P', sig[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00002.png"));
    std::filesystem::remove_all(dir);
}

TEST_F(VITest, TvFormatFollowsTheOptions) {
    HostGetOptions().tv = HostTvFormat::Pal;
    EXPECT_EQ(VI_PAL, VIGetTvFormat());
    HostGetOptions().tv = HostTvFormat::Eurgb60;
    EXPECT_EQ(VI_EURGB60, VIGetTvFormat());
    HostGetOptions().tv = HostTvFormat::Ntsc;
    EXPECT_EQ(VI_NTSC, VIGetTvFormat());
}

TEST_F(VITest, TvFormatCableAndScanMode) {
    HostGetOptions().tv = HostTvFormat::Pal;
    EXPECT_EQ(VI_PAL, VIGetTvFormat());
    VIHostSetTvFormat(s32(VI_EURGB60));
    EXPECT_EQ(VI_EURGB60, VIGetTvFormat());
    VIHostSetTvFormat(-1);
    EXPECT_EQ(VI_PAL, VIGetTvFormat());
    HostGetOptions().tv = HostTvFormat::Ntsc;

    EXPECT_EQ(1u, VIGetDTVStatus());
    VIHostSetDTVStatus(0);
    EXPECT_EQ(0u, VIGetDTVStatus());
    VIHostSetDTVStatus(-1);

    const GXRenderModeObj progressive = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 640, 480);
    VIConfigure(&progressive);
    EXPECT_EQ(VI_PROGRESSIVE, VIGetScanMode());
}

namespace {
u32 FixedRetraces() { return 1234; }
}  // namespace

TEST_F(VITest, RetraceSourceCanBeReplaced) {
    VIHostSetRetraceSource(&FixedRetraces);
    EXPECT_EQ(1234u, VIGetRetraceCount());
    VIHostSetRetraceSource(nullptr);
    EXPECT_NE(1234u, VIGetRetraceCount());
}

namespace {

// The red of the window's pixel (x, 0), read back from its surface (the
// dummy driver has no renderer but SDL's software one, so the picture goes
// straight into the surface); -1 when there is none.
int WindowRed(int x) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
        if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) continue;
        return int(static_cast<const u32*>(surface->pixels)[x] >> 16 & 255);
    }
    return -1;
}

}  // namespace

// The window shows the picture through the gamma curve, also when the refresh
// hook shows a stalled picture again (a modal screen draws into the shown
// buffer without presenting). Grey Y 126 is RGB 128, with gamma 2.2
// round(255 (128 / 255)^(1 / 2.2)) = 186; Y 100 is 98, then 165.
TEST(VIWindowTest, GammaAppliesToPresentsAndRefreshes) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    OSSetVirtualTime(false);
    HostGetOptions().headless = false;
    HostGetOptions().dumpFramesDir.clear();
    if (!HostWindowOpen(16, 2, "vi test")) {
        HostGetOptions().headless = true;
        GTEST_SKIP() << "no SDL video driver available";
    }
    VIInit();
    const GXRenderModeObj m = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 16, 2);
    VIConfigure(&m);
    VISetBlack(0);
    VISetGamma(22);
    std::vector<u8> xfb = SolidXfb(16, 2, 126, 128, 128);
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    EXPECT_EQ(186, WindowRed(3));
    const std::vector<u8> darker = SolidXfb(16, 2, 100, 128, 128);
    std::copy(darker.begin(), darker.end(), xfb.begin());  // into the shown buffer, no present
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    HostPumpEvents();
    EXPECT_EQ(165, WindowRed(3));
    VISetGamma(VI_GM_1_0);
    HostWindowClose();
    HostGetOptions().headless = true;
}

// With a clock the present polls the retrace count with yields, as on the
// console: each retrace costs the polling thread about one sleep (not one
// every 250 us), and the poll still sees the count go up one field at a time.
TEST(VIClockTest, PollingTheRetraceCountSleepsOncePerRetrace) {
    OSSetVirtualTime(false);
    VIInit();
    const GXRenderModeObj m = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 16, 2);
    VIConfigure(&m);
    auto sleeps = [] {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return r.ru_nvcsw;
    };
    constexpr u32 kRetraces = 12;
    const long sleeps0 = sleeps();
    const auto start = std::chrono::steady_clock::now();
    u32 last = VIGetRetraceCount();
    const u32 first = last;
    for (u32 i = 0; i < kRetraces; ++i) {
        while (VIGetRetraceCount() == last) OSYieldThread();
        last = VIGetRetraceCount();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(last - first, kRetraces);
    EXPECT_GE(took, std::chrono::microseconds((kRetraces - 1) * 1000000 / 60));
    EXPECT_LE(sleeps() - sleeps0, long(kRetraces) * 3);  // polling every 250 us sleeps about 800 times
}

namespace {
std::vector<u32> gViTestHookCalls;
void ViTestHook(u32 presented) {
    // The hook may ask VI again: the flush's lock is released by now.
    EXPECT_EQ(presented, VIHostPresentedFrames());
    gViTestHookCalls.push_back(presented);
}
}  // namespace

TEST_F(VITest, PresentHookSeesEveryPresentedFrameOnce) {
    const GXRenderModeObj m = Mode(VI_TVMODE(VI_NTSC, VI_PROGRESSIVE), 32, 8);
    VIConfigure(&m);
    std::vector<u8> a = SolidXfb(32, 8, 16, 128, 128);
    gViTestHookCalls.clear();
    EXPECT_EQ(nullptr, VIHostSetPresentHook(&ViTestHook));
    VISetNextFrameBuffer(a.data());
    VIFlush();
    VIFlush();  // nothing new: not a present
    VIWaitForRetrace();
    VISetNextFrameBuffer(a.data());  // the same buffer shown again is a present
    VIFlush();
    EXPECT_EQ(&ViTestHook, VIHostSetPresentHook(nullptr));
    VISetNextFrameBuffer(a.data());
    VIFlush();
    EXPECT_EQ((std::vector<u32>{1, 2}), gViTestHookCalls);
    EXPECT_EQ(3u, VIHostPresentedFrames());
}
