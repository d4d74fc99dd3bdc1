/*
 * Opens, draws to and closes the host window under SDL's dummy video driver, and checks that every
 * call still works when no window can be had. Options are parsed first, since they decide whether
 * a window may open. A picture then goes through lock, write and present, while the event pump
 * turns SDL events into requests and callbacks. Window, callbacks and refresh hook outlive a
 * single test, so the tests close or clear what they set.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSReset.h"

namespace {

// The callbacks take no argument, so their counts have to live at file scope, where they carry
// over when the tests are repeated in one process.
int gResets = 0;
int gPowers = 0;
void CountReset() { ++gResets; }
void CountPower() { ++gPowers; }

// A failed ASSERT returns from this helper only; the calling test goes on. An empty list restores
// the defaults, which undoes a --headless from an earlier test.
void ParseOptions(std::vector<const char*> args) {
    args.insert(args.begin(), "fitness");
    std::string error;
    ASSERT_TRUE(HostParseOptions(static_cast<int>(args.size()), args.data(), error)) << error;
}

}  // namespace

TEST(HostWindowTest, HeadlessNeverOpensAWindow) {
    ParseOptions({"--headless"});
    EXPECT_FALSE(HostWindowOpen(640, 480, "fitness"));
    EXPECT_FALSE(HostWindowIsOpen());
    // Everything else is harmless without a window.
    int pitch = -1;
    EXPECT_EQ(nullptr, HostWindowLockPicture(4, 4, pitch));
    HostWindowPresentPicture();
    HostPumpEvents();
    EXPECT_FALSE(HostGetPointer().inside);
    EXPECT_FALSE(HostIsKeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(HostTakePowerOffRequest());
    EXPECT_FALSE(HostTakeResetRequest());
}

TEST(HostWindowTest, WindowOnDummyDriverPresentsAndMapsCloseToPowerOff) {
    gResets = 0;  // counts of an earlier repeat
    gPowers = 0;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ParseOptions({});
    if (!HostWindowOpen(64, 48, "fitness test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    EXPECT_TRUE(HostWindowIsOpen());
    EXPECT_TRUE(HostWindowOpen(64, 48, "again"));  // opens once

    // The window stays 64 x 48 while the picture goes from 64 x 48 to 32 x 24. A pixel takes four
    // bytes, but rows may be padded, hence a pitch of at least w * 4 and not exactly that.
    for (const int w : {64, 32}) {  // a new size replaces the texture
        int pitch = 0;
        u32* picture = HostWindowLockPicture(w, w * 3 / 4, pitch);
        ASSERT_NE(nullptr, picture);
        EXPECT_GE(pitch, w * 4);
        // Presenting is what releases the lock, so a second lock before it must yield null.
        EXPECT_EQ(nullptr, HostWindowLockPicture(w, w * 3 / 4, pitch));  // already locked
        HostWindowPresentPicture();
    }
    int pitch = 0;
    EXPECT_EQ(nullptr, HostWindowLockPicture(0, 48, pitch));
    HostWindowPresentPicture();  // nothing locked: ignored

    // Both events are queued before a single pump: the quit event stands for power-off and Escape
    // for reset.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    // Set before the pump, because the pump itself calls them, and cleared afterwards so that no
    // later pump adds to these counts.
    OSSetResetCallback(CountReset);
    OSSetPowerCallback(CountPower);
    HostPumpEvents();
    OSSetResetCallback(nullptr);
    OSSetPowerCallback(nullptr);
    // The OS callbacks fire from the pump, once per event.
    EXPECT_EQ(1, gResets);
    EXPECT_EQ(1, gPowers);
    // The requests are kept apart from the callbacks: they are still pending after the callbacks
    // have been cleared, and taking one resets it.
    EXPECT_TRUE(HostTakePowerOffRequest());
    EXPECT_FALSE(HostTakePowerOffRequest());  // taken once
    EXPECT_TRUE(HostTakeResetRequest());

    HostWindowClose();
    EXPECT_FALSE(HostWindowIsOpen());
}

TEST(HostWindowTest, NoDisplayNamedBehavesAsHeadless) {
    // Set in each death test, since gtest restores its flags after every test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the variables it removes stay set for the tests that
    // follow. The exit code carries the result back: 0 when no window was opened.
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ParseOptions({});
            bool opened = HostWindowOpen(64, 48, "fitness");
            HostPumpEvents();
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HostWindowTest, UnusableVideoDriverBehavesAsHeadless) {
    // A video driver that does not exist: SDL cannot start, nothing crashes.
    // The child re-executes so that no earlier test's SDL state is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 needs both a refused window and a pump that returns afterwards; a crash would
    // end the child by a signal and fail the match.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ParseOptions({});
            bool opened = HostWindowOpen(64, 48, "fitness");
            HostPumpEvents();
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
int refreshes = 0;
void CountRefresh() { ++refreshes; }
}  // namespace

TEST(HostWindowTest, PumpingRunsTheRefreshHookOnlyWithAWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ParseOptions({});
    // Closes a window that an earlier test may have left open, since the first pump has to run
    // without one.
    HostWindowClose();
    HostSetRefreshHook(&CountRefresh);
    refreshes = 0;
    HostPumpEvents();
    EXPECT_EQ(0, refreshes);
    if (!HostWindowOpen(64, 48, "fitness test")) {
        // GTEST_SKIP returns at once, so the hook has to be cleared here or it would stay
        // installed for later tests.
        HostSetRefreshHook(nullptr);
        GTEST_SKIP() << "no SDL video driver available";
    }
    HostPumpEvents();
    HostPumpEvents();
    EXPECT_EQ(2, refreshes);
    // A null hook switches the calls off: the window is still open for the next pump, yet the
    // count stays at 2.
    HostSetRefreshHook(nullptr);
    HostPumpEvents();
    EXPECT_EQ(2, refreshes);
    HostWindowClose();
}

// The picture's words are 0x00RRGGBB: what the window shows, read back from
// its surface. The dummy driver has no renderer but SDL's software one, so
// the picture is drawn straight into the window's surface; one of another
// size is scaled into it (here 4 x 1 into 8 x 2: each pixel twice across,
// twice down), one as wide but less tall stretched down row by row (8 x 5
// into 8 x 8: rows 0 0 1 2 2 3 4 4, each the one nearest its centre).
TEST(HostWindowTest, PictureWordsAreRedGreenBlue) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ParseOptions({});
    HostWindowClose();
    if (!HostWindowOpen(8, 2, "fitness test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    // The last colour has three different non-zero channels, so any exchange of red, green and
    // blue shows.
    const u32 colours[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00123456u};
    int pitch = 0;
    u32* picture = HostWindowLockPicture(8, 2, pitch);
    ASSERT_NE(nullptr, picture);
    // Each row starts one colour further on than the one above, so swapped or repeated rows are
    // noticed. The pitch counts bytes, hence the step through u8 before going back to words.
    for (int y = 0; y < 2; ++y) {
        u32* row = reinterpret_cast<u32*>(reinterpret_cast<u8*>(picture) + y * pitch);
        for (int x = 0; x < 8; ++x) row[x] = colours[(x + y) % 4];
    }
    HostWindowPresentPicture();
    SDL_Surface* surface = nullptr;
    // The test holds no handle to the window, so it tries SDL's window ids from 1 upwards until
    // one exists.
    for (Uint32 id = 1; id < 256 && surface == nullptr; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) surface = SDL_GetWindowSurface(window);
    }
    ASSERT_NE(nullptr, surface);
    ASSERT_EQ(8, surface->w);
    ASSERT_EQ(2, surface->h);
    u8 rgb[2][8 * 3] = {};
    // Converting to RGB24 puts the bytes in the order red, green, blue whatever the surface's own
    // format, so the checks below need not know it.
    ASSERT_EQ(0, SDL_ConvertPixels(8, 2, surface->format->format, surface->pixels, surface->pitch,
                                   SDL_PIXELFORMAT_RGB24, rgb, 8 * 3));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) {
            const u32 c = colours[(x + y) % 4];
            EXPECT_EQ(c >> 16 & 255, rgb[y][x * 3]) << x << "," << y;
            EXPECT_EQ(c >> 8 & 255, rgb[y][x * 3 + 1]) << x << "," << y;
            EXPECT_EQ(c & 255, rgb[y][x * 3 + 2]) << x << "," << y;
        }
    }
    // The window is still the 8 x 2 one, so the surface found above is read again. At x = 5 it
    // must show colours[5 / 2], that is colours[2], in both rows.
    picture = HostWindowLockPicture(4, 1, pitch);
    ASSERT_NE(nullptr, picture);
    for (int x = 0; x < 4; ++x) picture[x] = colours[x];
    HostWindowPresentPicture();
    ASSERT_EQ(0, SDL_ConvertPixels(8, 2, surface->format->format, surface->pixels, surface->pitch,
                                   SDL_PIXELFORMAT_RGB24, rgb, 8 * 3));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) {
            const u32 c = colours[x / 2];
            EXPECT_EQ(c >> 16 & 255, rgb[y][x * 3]) << x << "," << y;
            EXPECT_EQ(c & 255, rgb[y][x * 3 + 2]) << x << "," << y;
        }
    }
    HostWindowClose();

    ASSERT_TRUE(HostWindowOpen(8, 8, "fitness test"));
    picture = HostWindowLockPicture(8, 5, pitch);
    ASSERT_NE(nullptr, picture);
    for (int y = 0; y < 5; ++y) {
        // Each word encodes its own place: row 3, column 5 gives 3 * 16 + 5 = 53. A wrong row is
        // then off by a multiple of 16 and a wrong column by less.
        for (int x = 0; x < 8; ++x) reinterpret_cast<u32*>(reinterpret_cast<u8*>(picture) + y * pitch)[x] = u32(y * 16 + x);
    }
    HostWindowPresentPicture();
    // The earlier surface went with the closed window, so it has to be looked up anew.
    surface = nullptr;
    for (Uint32 id = 1; id < 256 && surface == nullptr; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) surface = SDL_GetWindowSurface(window);
    }
    ASSERT_NE(nullptr, surface);
    ASSERT_EQ(8, surface->h);
    // The source row is the whole part of (y + 0.5) * 5 / 8: y = 3 gives 2.19, so row 2, and y = 6
    // gives 4.06, so row 4.
    const int rowOf[8] = {0, 0, 1, 2, 2, 3, 4, 4};
    for (int y = 0; y < 8; ++y) {
        const u32* row = reinterpret_cast<const u32*>(static_cast<const u8*>(surface->pixels) + y * surface->pitch);
        // This reads the surface directly as 32-bit words with the colour in the low 24 bits; the
        // mask drops the top byte, which carries no colour.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(u32(rowOf[y] * 16 + x), row[x] & 0xFFFFFF) << x << "," << y;
    }
    HostWindowClose();
}
