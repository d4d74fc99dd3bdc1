// Draw-sync tokens, break points, pixel metrics, call recording and the
// "unsupported" reports.
#include "GXTestUtil.h"

#include <string>

using namespace gxtest;

namespace {

// Both callback kinds append here, so comparing the whole list checks the order of tokens against
// break points as well as the order within each kind. It outlives a test, hence the clear at the
// start of the tests that use it.
std::vector<std::string> gEvents;

void OnDrawSync(u16 token) { gEvents.push_back("sync " + std::to_string(token)); }

// A label scheme like the engine's: a draw-sync token per label and a break
// point behind it that is moved on once the token has been seen.
struct Labels {
    // received is the last token OnSync saw, bpToken the token the current break point belongs to,
    // next the number the coming Mark hands out. They are static because the callbacks are plain
    // functions with no context argument, so a test has to reset them by hand.
    static inline u16 received = 0, bpToken = 0, next = 1;
    // Null means no break point is set; Mark relies on this to choose between setting one and
    // queueing.
    static inline void* bpAddr = nullptr;
    // End addresses of labels marked while a break point was already set, oldest first. There is
    // one break point, so later labels have to wait their turn.
    static inline std::vector<void*> waiting;

    static void OnSync(u16 token) {
        gEvents.push_back("sync " + std::to_string(token));
        received = token;
    }
    static void OnBreak() {
        gEvents.push_back("break " + std::to_string(bpToken));
        // Reached before its own token was seen: leave the break point where it is, so that
        // nothing behind it is processed under the wrong label.
        if (bpToken != received) return;
        if (waiting.empty()) {
            GXDisableBreakPt();
            // Clearing the address along with the break point lets the next Mark set a new one.
            // Left non-null, every later label would be queued and nothing would take it out
            // again.
            bpAddr = nullptr;
            bpToken = 0;
        } else {
            bpAddr = waiting.front();
            waiting.erase(waiting.begin());
            GXEnableBreakPt(bpAddr);
            // Tokens are consecutive and the queue keeps their order, so the label just taken out
            // carries the token after the received one: with received = 1 it is label 2. The cast
            // wraps 65535 to 0, as ++next does.
            bpToken = u16(received + 1);
        }
    }
    static void Mark() {
        GXFlush();
        // The token has to be written before the write pointer is read, so that wr lies behind it.
        // The other way round the break would come before the sync, and OnBreak would find bpToken
        // != received and return without moving on.
        GXSetDrawSync(next);
        void* rd;
        void* wr;
        GXGetFifoPtrs(GXGetCPUFifo(), &rd, &wr);
        if (!bpAddr) {
            GXEnableBreakPt(wr);
            bpAddr = wr;
            bpToken = next;
        } else {
            waiting.push_back(wr);
        }
        ++next;
    }
};

}  // namespace

TEST(GXSyncTest, DrawSyncTokensArriveInOrder) {
    SetUpPixelSpace();
    gEvents.clear();
    // The setter returns the callback it replaces; null here shows that the set-up left none
    // installed.
    EXPECT_EQ(nullptr, GXSetDrawSyncCallback(OnDrawSync));
    for (u16 t = 1; t <= 3; ++t) {
        Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255));
        GXSetDrawSync(t);
        EXPECT_EQ(t, GXReadDrawSync());
    }
    // Zero is a token like the others: it is stored and reported through the callback, not taken
    // as "no token".
    GXSetDrawSync(0);
    EXPECT_EQ(0, GXReadDrawSync());
    const std::vector<std::string> want = {"sync 1", "sync 2", "sync 3", "sync 0"};
    EXPECT_EQ(want, gEvents);
    EXPECT_EQ(OnDrawSync, GXSetDrawSyncCallback(nullptr));
}

TEST(GXSyncTest, BreakPointStopsBeforeTheNextCommandUntilMovedOn) {
    SetUpPixelSpace();
    gEvents.clear();
    // With received at 0 and next at 1, no label can match before its own token has arrived.
    Labels::received = Labels::bpToken = 0;
    Labels::next = 1;
    Labels::bpAddr = nullptr;
    Labels::waiting.clear();
    GXSetDrawSyncCallback(Labels::OnSync);
    EXPECT_EQ(nullptr, GXSetBreakPtCallback(Labels::OnBreak));
    Labels::Mark();  // label 1; break point right behind it
    Labels::Mark();  // label 2 reaches the break point first
    Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255));
    Labels::Mark();  // label 3
    // The third label has a break point too, and finishing the stream means getting past it. That
    // works only because OnBreak moves or disables each break point once its token is in.
    GXDrawDone();
    const std::vector<std::string> want = {"sync 1", "break 1", "sync 2", "break 2", "sync 3", "break 3"};
    EXPECT_EQ(want, gEvents);
    EXPECT_EQ(0u, GXHostGetError() & GX_HOST_ERR_STALLED);
    GXSetBreakPtCallback(nullptr);
    GXSetDrawSyncCallback(nullptr);
}

TEST(GXSyncTest, BreakPointNobodyMovesIsReportedNotHung) {
    SetUpPixelSpace();
    void* rd;
    void* wr;
    GXGetFifoPtrs(GXGetCPUFifo(), &rd, &wr);
    // The break point sits at the current write position, so the cull command below lies behind
    // it. No break callback is installed to move it, and GXDrawDone has to return with the stalled
    // bit set instead of waiting for good.
    GXEnableBreakPt(wr);
    GXSetCullMode(GX_CULL_NONE);
    GXDrawDone();
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_STALLED);
}

TEST(GXSyncTest, FifoWritePointerMovesAndWraps) {
    SetUpPixelSpace();
    void* rd;
    void* a;
    void* b;
    GXGetFifoPtrs(GXGetCPUFifo(), &rd, &a);
    GXSetCullMode(GX_CULL_NONE);
    GXGetFifoPtrs(GXGetCPUFifo(), &rd, &b);
    EXPECT_NE(a, b);
    const u8* base = Fifo().data();
    // One such call was just seen to move the pointer. At a byte or more per call, 100000 calls
    // exceed the 64 * 1024 = 65536 bytes of the buffer, so the pointer can stay inside it only by
    // wrapping.
    for (int i = 0; i < 100000; ++i) GXSetCullMode(GX_CULL_NONE);
    GXGetFifoPtrs(GXGetCPUFifo(), &rd, &b);
    EXPECT_GE(static_cast<const u8*>(b), base);
    EXPECT_LT(static_cast<const u8*>(b), base + Fifo().size());
}

TEST(GXSyncTest, PixelMetricsCountTestedPixels) {
    SetUpPixelSpace();
    GXClearPixMetric();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255), 0.5f);
    Rect(0, 0, 4, 2, Rgba(255, 0, 0, 255), 0.9f);  // hidden
    u32 topIn = 0, topOut = 0, botIn = 0, botOut = 0, clrIn = 0, copy = 0;
    GXReadPixMetric(&topIn, &topOut, &botIn, &botOut, &clrIn, &copy);
    // The rectangles cover 4 * 4 = 16 and 4 * 2 = 8 pixels. All 24 enter the depth test, but the
    // second lies at 0.9 behind 0.5 and fails, leaving 16. Top and bottom counters are summed, so
    // the test does not depend on which of the two depth stages counted them.
    EXPECT_EQ(16u + 8u, topIn + botIn);
    EXPECT_EQ(16u, topOut + botOut);
    EXPECT_EQ(16u, clrIn);
    GXClearPixMetric();
    GXReadPixMetric(&topIn, &topOut, &botIn, &botOut, &clrIn, &copy);
    EXPECT_EQ(0u, topIn + botIn + clrIn);
}

TEST(GXSyncTest, RecordingListsCallsInOrder) {
    SetUpPixelSpace();
    GXHostStartRecording();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetFog(GX_FOG_NONE, 250.0f, 0.5f, 0.1f, 1000.0f, GXColor{1, 2, 3, 4});
    Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255));
    GXSetDrawSync(7);
    GXHostStopRecording();
    // Issued after the stop, so its absence from the list shows that recording really ended.
    GXSetCullMode(GX_CULL_NONE);
    // Enums and booleans are listed as numbers and a colour as its four components in braces. Rect
    // shows up as its GXBegin alone (quads = 128, format 0, 4 vertices); its vertices and GXEnd
    // are not listed.
    const std::vector<std::string> want = {
        "GXSetZMode(1, 3, 1)",
        "GXSetBlendMode(1, 4, 5, 0)",
        "GXSetFog(0, 250, 0.5, 0.1, 1000, {1 2 3 4})",
        "GXBegin(128, 0, 4)",
        "GXSetDrawSync(7)",
    };
    EXPECT_EQ(want, GXHostTakeRecording());
}

TEST(GXSyncTest, UnsupportedStatesAreReportedOnceAndDrawNothing) {
    // Static for two reasons: the lambdas below must capture nothing to convert to function
    // pointers, and the texture object keeps pointing at these bytes when the draws run, after
    // setUp has returned. 8 * 4 texels of one byte make 32.
    static std::vector<u8> palette(32, 0);
    struct Case { const char* what; void (*setUp)(); };
    const Case cases[] = {
        {"bump alpha", [] {
            GXSetNumIndStages(1);
            GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                             GX_FALSE, GX_FALSE, GX_ITBA_S);
        }},
        {"5-bit indirect offsets", [] {
            GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_5, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                             GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        }},
        {"dynamic indirect matrix", [] {
            GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_S0, GX_ITW_OFF, GX_ITW_OFF,
                             GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        }},
        {"coordinates from a colour", [] { GXSetNumTexGens(1); GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_COLOR0, GX_IDENTITY); }},
        {"bump coordinates", [] { GXSetNumTexGens(1); GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_BUMP0, GX_TG_TEX0, GX_IDENTITY); }},
        {"palette texture", [] {
            GXTexObj obj;
            GXInitTexObj(&obj, palette.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXLoadTexObj(&obj, GX_TEXMAP0);
            GXSetNumTexGens(1);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        }},
        {"pixel format", [] { GXSetPixelFmt(GX_PF_Y8, GX_ZC_LINEAR); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255));  // a first draw, so later changes must be noticed
        EXPECT_RGB(GXHostReadEfbColor(1, 1), 255, 0, 0);
        c.setUp();
        // Cleared after the state change, so the error checked below has to come from the draws
        // and not from the setters.
        GXHostClearError();
        testing::internal::CaptureStderr();
        Rect(8, 0, 4, 4, Rgba(0, 255, 0, 255));
        Rect(8, 0, 4, 4, Rgba(0, 255, 0, 255));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_UNSUPPORTED);
        EXPECT_NE(std::string(), GXHostGetErrorText());
        // Drawn as nothing, not drawn wrong; reported at most once however often it is drawn.
        EXPECT_RGB(GXHostReadEfbColor(9, 1), 0, 0, 0);
        // With no match both searches return npos, so a case that prints nothing passes as well.
        EXPECT_EQ(printed.find("GX:"), printed.rfind("GX:")) << printed;
    }
}
