// Labels against the graphics stand-in's processor model, mostly in deferred
// mode, where commands wait until the test steps the processor.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/memory/MemoryAlignment.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/CommandBufferImpl.h"
#include "engine/device/OcclusionQuery.h"
#include "platform/os/OSThread.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Label = BroadwayHollywoodSync::Label;

// Tokens in the order the callback delivered them. SetUp empties the list, so tests compare it
// with the exact sequence they marked.
std::vector<u16> gTokens;

// Records each token on its way to the engine's handler.
void RecordDrawSync(u16 token) {
    // Recorded before the engine handles it, so the order stays right even if handling one token
    // lets the processor run on to the next.
    gTokens.push_back(token);
    BroadwayHollywoodSync::OnDrawSync(token);
}

class SyncTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        gTokens.clear();
        GXSetDrawSyncCallback(&RecordDrawSync);
    }
    void TearDown() override {
        // The engine's own handler goes back in before the base teardown, so later tests do not
        // report into gTokens.
        GXSetDrawSyncCallback(&BroadwayHollywoodSync::OnDrawSync);
        DeviceTest::TearDown();
    }
    static void SomeCommand() { GXSetCullMode(GX_CULL_BACK); }
};

// Waits on a second thread and gives it about 200 ms. If the label has not passed by then, it runs
// the processor so that the join can return; a false result therefore also means the pending
// commands have been run.
bool PassedAtOnce(const Label& label) {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        BroadwayHollywoodSync::WaitForLabel(label);
        done = true;
    });
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before the processor is run below, which would let the waiter finish and turn a late
    // pass into a true.
    const bool result = done;
    if (!done) GXHostRunProcessor();
    waiter.join();
    return result;
}

}  // namespace

TEST_F(SyncTest, NeverMarkedLabelCountsAsPassed) {
    GXHostSetDeferred(true);
    EXPECT_TRUE(PassedAtOnce(Label{}));
}

TEST_F(SyncTest, LabelOfThePreviousFramePassesAfterThePresent) {
    GXHostSetDeferred(true);
    Label label;
    BroadwayHollywoodSync::MarkLabel(label);
    SomeCommand();
    EXPECT_EQ(1, label.token);
    EXPECT_EQ(0, GXReadDrawSync());  // the processor has not started
    EXPECT_FALSE(PassedAtOnce(label));
    // Marked again because the failed check above ran the processor and so used up the first mark.
    // This one is still pending when Present starts a new frame.
    BroadwayHollywoodSync::MarkLabel(label);
    const u32 frame = BroadwayHollywoodSync::GetFrame();
    RenderDevice::Instance()->GetBackBuffer()->Present();
    EXPECT_EQ(frame + 1, BroadwayHollywoodSync::GetFrame());
    EXPECT_EQ(1, BroadwayHollywoodSync::GetRenderToken());
    EXPECT_TRUE(PassedAtOnce(label));
}

TEST_F(SyncTest, TwoLabelsPassedBeforeTheFirstInterrupt) {
    GXHostSetDeferred(true);
    Label first, second;
    BroadwayHollywoodSync::MarkLabel(first);
    SomeCommand();
    BroadwayHollywoodSync::MarkLabel(second);
    SomeCommand();
    // Two marks leave one waiting: the first break point is already the one the processor will
    // stop at.
    EXPECT_EQ(1u, BroadwayHollywoodSync::GetWaitingBreakPoints());

    // The processor runs while the main processor cannot take interrupts: it
    // passes the first token and stops at the break point behind it.
    BOOL level = OSDisableInterrupts();
    GXHostRunProcessor();
    EXPECT_EQ(1, GXReadDrawSync());
    EXPECT_TRUE(GXHostProcessorStopped());
    EXPECT_TRUE(gTokens.empty());  // never inside a disabled section
    OSRestoreInterrupts(level);

    // Delivered in order; the break point moves on once each token is seen.
    EXPECT_EQ((std::vector<u16>{1, 2}), gTokens);
    EXPECT_EQ(2, GXReadDrawSync());
    EXPECT_EQ(2, BroadwayHollywoodSync::GetReceivedToken());
    EXPECT_FALSE(GXHostProcessorStopped());
    EXPECT_EQ(0u, GXHostPendingBytes());
    EXPECT_TRUE(PassedAtOnce(second));
    EXPECT_EQ(0u, GXHostGetError() & GX_HOST_ERR_STALLED);
}

TEST_F(SyncTest, ThousandsOfLabelsInAFrameLoseNoToken) {
    std::vector<Label> labels(5000);
    for (Label& label : labels) {
        BroadwayHollywoodSync::MarkLabel(label);
        SomeCommand();
    }
    GXDrawDone();
    ASSERT_EQ(labels.size(), gTokens.size());
    for (size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(u16(i + 1), gTokens[i]);
    EXPECT_EQ(u16(labels.size()), GXReadDrawSync());
    EXPECT_EQ(0u, GXHostGetError() & GX_HOST_ERR_STALLED);

    // Deferred, in steps: the processor may fall a few hundred labels behind.
    RenderDevice::Instance()->GetBackBuffer()->Present();
    // Cleared after Present, which restarts the numbering, so the second round is again expected
    // to begin at token 1.
    gTokens.clear();
    GXHostSetDeferred(true);
    for (u32 i = 0; i < 3000; ++i) {
        BroadwayHollywoodSync::MarkLabel(labels[i]);
        SomeCommand();
        // Runs after i = 499, 999 and so on, so at most 500 labels are pending. All 3000 at once
        // would overflow the break point ring, as FullBreakPointRingIsFatal shows.
        if (i % 500 == 499) GXHostRunProcessor();
    }
    GXHostRunProcessor();
    ASSERT_EQ(3000u, gTokens.size());
    for (u32 i = 0; i < 3000; ++i) ASSERT_EQ(u16(i + 1), gTokens[i]);
}

TEST_F(SyncTest, CommandBufferDestructionWaitsForItsLastExecution) {
    GXHostSetDeferred(true);
    u8* owned = new (MemoryAlignment{32}) u8[32]();
    CommandBuffer* buffer = new CommandBuffer(owned, 32, true);
    buffer->Execute();
    const Label label = buffer->GetImpl()->GetLabel();
    EXPECT_EQ(1, label.token);
    // The destructor needs the device lock on the other thread. Kept here, it would block the
    // destroyer on the lock instead of on the label; it is taken again after the join.
    RenderDevice::Instance()->GetCriticalSection().Unlock();

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete buffer;
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);  // waits under the device lock for the processor
    GXHostRunProcessor();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    RenderDevice::Instance()->GetCriticalSection().Lock();
}

TEST_F(SyncTest, CommandBufferWithoutOwnershipLeavesItsData) {
    GXHostSetDeferred(true);
    alignas(32) u8 list[32] = {};
    list[31] = 0;
    {
        CommandBuffer never(list, 32, false);  // never executed: no wait
    }
    CommandBuffer* buffer = new CommandBuffer(list, 32, false);
    buffer->Execute();
    // Must come before the delete: in deferred mode nothing else on this thread would let the
    // executed buffer's label pass.
    GXHostRunProcessor();
    delete buffer;
    for (u8 b : list) EXPECT_EQ(0, b);  // still ours and untouched
}

TEST_F(SyncTest, OcclusionQueryTakesPixelCountsBetweenItsLabels) {
    OcclusionQuery::Query query;
    BroadwayHollywoodSync::MarkLabel(query.begin);
    // The end token is filled in ahead of its mark: with begin at 1 it is 2, the number
    // MarkLabel(end) hands out below. Another mark in between would break the match.
    query.end.token = u16(query.begin.token + 1);
    GXHostSetDeferred(true);
    ASSERT_TRUE(OcclusionQuery::Enqueue(&query));
    Label end;
    BroadwayHollywoodSync::MarkLabel(end);
    GXHostRunProcessor();
    EXPECT_TRUE(query.ready);
    EXPECT_EQ(0u, OcclusionQuery::GetCount());
}

using SyncDeathTest = SyncTest;

TEST_F(SyncDeathTest, FullBreakPointRingIsFatal) {
    GXHostSetDeferred(true);
    // The marks run in a child process, so the full ring does not reach later tests. One label is
    // armed at once and the ring holds the rest, hence two more marks than its size to overflow
    // it.
    EXPECT_EXIT(
        {
            Label label;
            for (u32 i = 0; i < BroadwayHollywoodSync::kBreakPointRingSize + 2; ++i) {
                BroadwayHollywoodSync::MarkLabel(label);
                SomeCommand();
            }
        },
        ::testing::ExitedWithCode(226), "2048 labels");
}

TEST_F(SyncDeathTest, HeadlessWaitOverTenSecondsIsFatal) {
    GXHostSetDeferred(true);
    Label label;
    BroadwayHollywoodSync::MarkLabel(label);
    SomeCommand();
    // Nothing steps the processor, so the wait can only time out. The token is 1 as the frame's
    // first mark, while the frame number depends on what ran before and is matched loosely.
    EXPECT_EXIT(BroadwayHollywoodSync::WaitForLabel(label), ::testing::ExitedWithCode(226),
                "token 1, frame [0-9]+");
}
