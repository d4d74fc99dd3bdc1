// The processor model: deferred mode, and draw-sync and break-point
// interrupts delivered only once the thread has interrupts enabled.
#include "GXTestUtil.h"

#include "platform/gx/GXHostSync.h"
#include "platform/os/OSThread.h"

#include <string>
#include <vector>

using namespace gxtest;

namespace {

std::vector<std::string> gEvents;
bool gMoveOn = true;

void OnSync(u16 token) {
    gEvents.push_back("sync " + std::to_string(token) + (OSHostInterruptsDisabled() ? " (level)" : ""));
}
void OnBreak() {
    gEvents.push_back("break");
    if (gMoveOn) GXDisableBreakPt();
}

class GXDeferredTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpPixelSpace();
        gEvents.clear();
        gMoveOn = true;
        GXSetDrawSyncCallback(OnSync);
        GXSetBreakPtCallback(OnBreak);
    }
    void TearDown() override {
        GXHostSetDeferred(false);
        GXSetDrawSyncCallback(nullptr);
        GXSetBreakPtCallback(nullptr);
    }
    static void* WritePointer() {
        void* read;
        void* write;
        GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
        return write;
    }
};

}  // namespace

TEST_F(GXDeferredTest, InterruptsWaitForOSRestoreInterrupts) {
    const BOOL level = OSDisableInterrupts();
    GXSetDrawSync(5);
    EXPECT_EQ(5, GXReadDrawSync());  // the processor passed it
    EXPECT_TRUE(gEvents.empty());    // but the interrupt waits
    OSRestoreInterrupts(level);
    // Delivered at interrupt level, after the section ended.
    EXPECT_EQ(std::vector<std::string>{"sync 5 (level)"}, gEvents);
}

TEST_F(GXDeferredTest, DrawSyncComesBeforeTheBreakPointBehindIt) {
    const BOOL level = OSDisableInterrupts();
    GXSetDrawSync(1);
    GXEnableBreakPt(WritePointer());
    GXSetCullMode(GX_CULL_NONE);  // a command waits behind the break point
    EXPECT_TRUE(GXHostProcessorStopped());
    OSRestoreInterrupts(level);
    EXPECT_EQ((std::vector<std::string>{"sync 1 (level)", "break"}), gEvents);
    EXPECT_FALSE(GXHostProcessorStopped());
}

TEST_F(GXDeferredTest, DeferredCommandsWaitForTheHost) {
    GXHostSetDeferred(true);
    GXSetDrawSync(3);
    GXSetCullMode(GX_CULL_NONE);
    EXPECT_EQ(0, GXReadDrawSync());
    EXPECT_GT(GXHostPendingBytes(), 0u);
    EXPECT_TRUE(gEvents.empty());
    GXHostRunProcessor();
    EXPECT_EQ(3, GXReadDrawSync());
    EXPECT_EQ(0u, GXHostPendingBytes());
    EXPECT_EQ(std::vector<std::string>{"sync 3 (level)"}, gEvents);

    // GXDrawDone finishes everything queued, deferred or not.
    GXSetDrawSync(4);
    GXDrawDone();
    EXPECT_EQ(4, GXReadDrawSync());
}

TEST_F(GXDeferredTest, ProcessorStaysAtABreakPointUntilMoved) {
    GXHostSetDeferred(true);
    gMoveOn = false;
    GXEnableBreakPt(WritePointer());
    GXSetDrawSync(9);
    GXHostRunProcessor();
    EXPECT_EQ(0, GXReadDrawSync());  // stopped in front of the token
    EXPECT_TRUE(GXHostProcessorStopped());
    EXPECT_EQ(std::vector<std::string>{"break"}, gEvents);
    GXHostRunProcessor();  // reported once per arming
    EXPECT_EQ(std::vector<std::string>{"break"}, gEvents);
    GXDisableBreakPt();
    EXPECT_EQ(9, GXReadDrawSync());
}
