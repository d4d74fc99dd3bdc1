#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/core/FatalError.h"
#include "base/input/FailSafeInput.h"
#include "engine/debug/ErrorConditionHandler.h"
#include "engine/debug/FatalErrorHandlerHalcyrum.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/FailSafeRenderer.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPADHost.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Handler = ErrorConditionHandler;

// A viewer with the fatal-error screen's buttons.
Handler MakeViewer() {
    return Handler(FatalErrorHandlerHalcyrum::handleInputs, 6, "Fatal Error", FatalErrorHandlerHalcyrum::help);
}

void LoadScript(const char* text) {
    WPADHostReset();
    std::string error;
    ASSERT_TRUE(WPADHostLoadScriptText(text, &error)) << error;
    KPADInit();
}

}  // namespace

TEST(ErrorConditionHandlerTest, LinesAreEndedByLineFeeds) {
    struct Case {
        const char* text;
        u32 lines;
    };
    const Case cases[] = {{"", 0}, {"no feed", 0}, {"one\n", 1}, {"a\nb", 1}, {"a\nb\n", 2}, {"\n\n\n", 3}};
    for (const Case& c : cases) EXPECT_EQ(c.lines, Handler::GetNumLines(c.text)) << c.text;
    EXPECT_EQ(0u, Handler::GetNumLines(nullptr));

    char out[8];
    Handler::GetLine("first\nsecond\n", 1, out, sizeof out);
    EXPECT_STREQ("second\n", out);
    Handler::GetLine("first\n\nthird\n", 1, out, sizeof out);
    EXPECT_STREQ("\n", out);
    // At most size - 2 characters, then the line feed and the zero.
    Handler::GetLine("a very long line\n", 0, out, sizeof out);
    EXPECT_STREQ("a very\n", out);
    // Asked past the last line: an empty string, nothing read beyond the text.
    Handler::GetLine("one\n", 3, out, sizeof out);
    EXPECT_STREQ("", out);
    char tiny[1] = {'x'};
    Handler::GetLine("one\n", 0, tiny, 1);
    EXPECT_EQ('\0', tiny[0]);
}

TEST(ErrorConditionHandlerTest, ScrollStaysBetweenZeroAndTheLineCount) {
    Handler viewer = MakeViewer();
    viewer.Initialize("a\nb\nc\n");
    EXPECT_EQ(3, viewer.maxScroll[0]);
    EXPECT_EQ(0, viewer.maxScroll[1]);
    viewer.Scroll(Handler::PAGE_ERROR_TEXT, -1);
    EXPECT_EQ(0, viewer.scroll[0]);
    for (int i = 0; i < 5; ++i) viewer.Scroll(Handler::PAGE_ERROR_TEXT, +1);
    EXPECT_EQ(3, viewer.scroll[0]);  // the page then shows no lines
    viewer.Scroll(Handler::PAGE_LOG, +1);
    EXPECT_EQ(0, viewer.scroll[1]);
    // Initialize starts over on page 0.
    viewer.page = Handler::PAGE_LOG;
    viewer.callOldHandler = true;
    viewer.Initialize("x\n");
    EXPECT_EQ(Handler::PAGE_ERROR_TEXT, viewer.page);
    EXPECT_EQ(0, viewer.scroll[0]);
    EXPECT_EQ(1, viewer.maxScroll[0]);
    EXPECT_FALSE(viewer.callOldHandler);
}

TEST(ErrorConditionHandlerTest, InstallsOnceAndKnowsItsButtons) {
    Handler viewer = MakeViewer();
    EXPECT_TRUE(viewer.Install());
    EXPECT_FALSE(viewer.Install());
    for (u32 button : {Handler::kButtonA, Handler::kButtonPlus, Handler::kButtonLeft, Handler::kButtonRight,
                       Handler::kButtonUp, Handler::kButtonDown}) {
        EXPECT_TRUE(viewer.HandlesInputOption(button)) << button;
    }
    EXPECT_FALSE(viewer.HandlesInputOption(Handler::kButtonB));
    EXPECT_FALSE(viewer.HandlesInputOption(Handler::kButtonHome));
    EXPECT_STREQ("hold (Home+B) + press:\n"
                 "(DPad left/right)=turn page(s) | (DPad up/down)=scroll | (A)=break | (+)=old Handler",
                 FatalErrorHandlerHalcyrum::help);
}

namespace {

class FatalScreenTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        // No host window: the video output would open one on its first present.
        wasHeadless = HostGetOptions().headless;
        HostGetOptions().headless = true;
        HostWindowClose();  // one an earlier test's frames opened
        DeviceTest::SetUp();
        RenderDevice::Instance()->GetBackBuffer()->Present();
        shown = static_cast<const u8*>(VIGetCurrentFrameBuffer());
        ASSERT_NE(nullptr, shown);
    }
    void TearDown() override {
        WPADHostReset();
        FailSafeInput::padStatus = {};
        FatalErrorHandlerHalcyrum::SetScriptedScreen(false);
        DeviceTest::TearDown();
        HostGetOptions().headless = wasHeadless;
    }

    u8 Luma(unsigned x, unsigned y) const {
        return shown[(size_t(y) * FailSafeRenderer::width + (x & ~1u)) * 2 + (x & 1) * 2];
    }
    static u8 LumaOf(ColorRGBA color) {
        u8 y, cb, cr;
        FailSafeRenderer::ToYCbCr(color, y, cb, cr);
        return y;
    }
    // Pixels of the colour's luma in the rectangle.
    unsigned Count(ColorRGBA color, unsigned x, unsigned y, unsigned width, unsigned height) const {
        unsigned n = 0;
        for (unsigned py = y; py < y + height; ++py) {
            for (unsigned px = x; px < x + width; ++px) n += Luma(px, py) == LumaOf(color);
        }
        return n;
    }

    const u8* shown = nullptr;
    bool wasHeadless = false;
};

// Handlers standing in for the one installed before the engine's.
void OldHandlerThatReturns(const char* message) {
    std::fprintf(stderr, "old handler: %s at frame %lld\n", message, static_cast<long long>(WPADHostGetFrame()));
}
void OldHandlerThatExits7(const char*) { _exit(7); }

// What a program does: an earlier handler, the engine's, then a fatal error.
void RaiseUnderScript(const char* script, FatalError::Handler old) {
    LoadScript(script);
    FatalError::SetFatalErrorHandler(old);
    FatalErrorHandlerHalcyrum::Install();
    FatalErrorHandlerHalcyrum::SetScriptedScreen(true);
    FatalError("boom %d", 42);
}

}  // namespace

TEST_F(FatalScreenTest, ScreenColoursInTheFrameBuffer) {
    Handler viewer = MakeViewer();
    const char* text = "first\nsecond\nthird";
    viewer.Initialize(text);
    viewer.RenderErrorCondition(text);
    const unsigned left = 64, top = 45;  // the text area of 640 x 456
    EXPECT_EQ(LumaOf(ColorRGBA::BLUE), Luma(2, 2));
    EXPECT_EQ(LumaOf(ColorRGBA::BLUE), Luma(639, 455));
    EXPECT_EQ(LumaOf(ColorRGBA::BLUE), Luma(left + 100, top + 17));  // below the title bar
    EXPECT_EQ(LumaOf(ColorRGBA::BLACK), Luma(left + 300, top + 8));  // title bar beside the header
    EXPECT_EQ(LumaOf(ColorRGBA::BLUE), Luma(left - 1, top + 8));
    EXPECT_GT(Count(ColorRGBA::RED, left, top, 88, 16), 20u);         // "Fatal Error"
    EXPECT_GT(Count(ColorRGBA::GREEN, left, top + 48, 176, 16), 40u);  // "hold (Home+B) + press:"
    EXPECT_GT(Count(ColorRGBA::GREEN, left, top + 64, 400, 16), 40u);  // its second line
    // Two line feeds: two lines; "third" is not shown.
    EXPECT_GT(Count(ColorRGBA::WHITE, left, top + 112, 40, 16), 20u);
    EXPECT_GT(Count(ColorRGBA::WHITE, left, top + 128, 48, 16), 20u);
    EXPECT_EQ(0u, Count(ColorRGBA::WHITE, left, top + 144, 200, 32));

    // Scrolled by one: "second" moves up, nothing below it.
    const unsigned firstLine = Count(ColorRGBA::WHITE, left, top + 112, 48, 16);
    const unsigned secondLine = Count(ColorRGBA::WHITE, left, top + 128, 48, 16);
    viewer.Scroll(Handler::PAGE_ERROR_TEXT, 1);
    viewer.RenderErrorCondition(text);
    EXPECT_EQ(secondLine, Count(ColorRGBA::WHITE, left, top + 112, 48, 16));
    EXPECT_NE(firstLine, secondLine);
    EXPECT_EQ(0u, Count(ColorRGBA::WHITE, left, top + 128, 200, 32));

    // Page 1 keeps header and help and shows no lines; null texts get fixed ones.
    viewer.RenderRingBuffer();
    EXPECT_EQ(0u, Count(ColorRGBA::WHITE, left, top + 112, 400, 48));
    EXPECT_GT(Count(ColorRGBA::RED, left, top, 88, 16), 20u);
    Handler bare(FatalErrorHandlerHalcyrum::handleInputs, 6, nullptr, nullptr);
    bare.RenderRingBuffer();
    EXPECT_GT(Count(ColorRGBA::RED, left + 88, top, 56, 16), 10u);   // "headertext is NULL" is longer
    EXPECT_GT(Count(ColorRGBA::GREEN, left, top + 48, 96, 16), 20u);  // "help is NULL"
}

TEST_F(FatalScreenTest, InputLoopUnderAScriptedTimeline) {
    struct Case {
        const char* script;
        int scroll;
        Handler::Page page;
        bool callOld;
        s64 leftAtFrame;
    };
    const Case cases[] = {
        // A alone, or Home and B alone, do nothing.
        {"0 0 a\n3 0 home+b\n5 0 home+b+a\n", 0, Handler::PAGE_ERROR_TEXT, false, 5},
        // Held down scrolls once per poll, up to the line count.
        {"0 0 home+b+down\n2 0 home+b\n4 0 home+b+a\n", 2, Handler::PAGE_ERROR_TEXT, false, 4},
        {"0 0 home+b+down\n9 0 home+b+a\n", 3, Handler::PAGE_ERROR_TEXT, false, 9},
        {"0 0 home+b+down\n2 0 home+b+up\n9 0 home+b+a\n", 0, Handler::PAGE_ERROR_TEXT, false, 9},
        // Down without the modifier does nothing.
        {"0 0 down\n5 0 home+b+a\n", 0, Handler::PAGE_ERROR_TEXT, false, 5},
        {"0 0 home+b+right\n1 0 home+b+plus\n", 0, Handler::PAGE_LOG, true, 1},
        {"0 0 home+b+right\n1 0 home+b+left\n2 0 home+b+plus\n", 0, Handler::PAGE_ERROR_TEXT, true, 2},
        // A wins over plus in the same poll.
        {"0 0 home+b+a+plus\n", 0, Handler::PAGE_ERROR_TEXT, false, 0},
        // A timeline that ends without a choice does not wait for ever.
        {"0 0 none\n4 0 home\n", 0, Handler::PAGE_ERROR_TEXT, false, 4},
    };
    const char* text = "a\nb\nc\n";
    for (const Case& c : cases) {
        LoadScript(c.script);
        Handler viewer = MakeViewer();
        viewer.Initialize(text);
        viewer.HandleInput(text);
        EXPECT_EQ(c.scroll, viewer.scroll[0]) << c.script;
        EXPECT_EQ(c.page, viewer.page) << c.script;
        EXPECT_EQ(c.callOld, viewer.callOldHandler) << c.script;
        EXPECT_EQ(c.leftAtFrame, WPADHostGetFrame()) << c.script;
    }
}

TEST_F(FatalScreenTest, HomeBAEndsWith226WithoutTheOldHandler) {
    EXPECT_EXIT(RaiseUnderScript("0 0 none\n2 0 home+b+a\n", &OldHandlerThatExits7), testing::ExitedWithCode(226),
                "");
}

TEST_F(FatalScreenTest, AAloneDoesNothingAndHomeBPlusCallsTheOldHandlerThen226) {
    EXPECT_EXIT(RaiseUnderScript("0 0 a\n3 0 none\n6 0 home+b+plus\n", &OldHandlerThatReturns),
                testing::ExitedWithCode(226), "old handler: boom 42 at frame 6");
}

TEST_F(FatalScreenTest, WithoutScreenTheMessageAndCallStackArePrinted) {
    // Headless and no timeline switched on: printed at once.
    EXPECT_EXIT(
        {
            FatalError::SetFatalErrorHandler(&OldHandlerThatExits7);
            FatalErrorHandlerHalcyrum::Install();
            FatalError("headless %s", "boom");
        },
        testing::ExitedWithCode(226), "headless boom\nCallStack_s\\([0-9]+\\): \\{\n(.*\n)*CallStack_e: \\}");
}

TEST_F(FatalScreenTest, OffTheMainThreadTheScreenIsNeverShown) {
    ASSERT_FALSE(HostWindowIsOpen());
    EXPECT_FALSE(FatalErrorHandlerHalcyrum::ShowsScreen());
    LoadScript("0 0 none\n100000 0 home+b+a\n");
    FatalErrorHandlerHalcyrum::SetScriptedScreen(true);
    EXPECT_TRUE(FatalErrorHandlerHalcyrum::ShowsScreen());
    bool onWorker = true;
    std::thread([&] { onWorker = FatalErrorHandlerHalcyrum::ShowsScreen(); }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_EXIT(
        {
            FatalErrorHandlerHalcyrum::Install();
            std::thread([] { FatalError("from a worker"); }).join();
        },
        testing::ExitedWithCode(226), "from a worker\nCallStack_s");
}
