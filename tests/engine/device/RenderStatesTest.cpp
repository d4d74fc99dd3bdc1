// Render-state scopes as the graphics library calls they cause.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/RenderStatesDefault.h"
#include "engine/device/RenderTarget.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Sends the defaults once in SetUp, so that what a test records afterwards comes from its own
// changes. Expected values below rely on those defaults, such as cull mode 2 and depth function 3.
class RenderStatesTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        RenderStatesCache::Flush();  // the defaults reach the library
    }
    // Records only the calls made during the flush. The flush really happens, so a second call
    // straight after it returns an empty list; tests also use it just to bring the library up to
    // date.
    static std::vector<std::string> FlushCalls() {
        GXHostStartRecording();
        RenderStatesCache::Flush();
        GXHostStopRecording();
        return GXHostTakeRecording();
    }
    using Calls = std::vector<std::string>;
};

}  // namespace

TEST_F(RenderStatesTest, FirstFlushAppliesEveryDefault) {
    RenderDevice::Instance()->GetCriticalSection().Unlock();
    RenderDevice::Instance()->Exit();
    BackBufferDescription d;
    RenderDevice::Instance()->Init(d);
    RenderDevice::Instance()->GetCriticalSection().Lock();
    // An applied value that matches no default makes each entry look unsent, and lastDirty at 17,
    // the last of the 18 entries, makes the flush go through all of them.
    for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
    RenderStatesCacheBase::lastDirty = 17;
    // The stack starts with one default entry for each of the 18 states. Scopes push on top of
    // these, so a depth of 18 means that no scope has anything left on it.
    EXPECT_EQ(18, RenderStatesStack::GetDepth());
    const Calls want = {"GXSetCullMode(2)",
                        "GXSetColorUpdate(1)",
                        "GXSetDither(0)",
                        "GXSetClipMode(0)",
                        "GXSetZMode(1, 3, 1)",
                        "GXSetAlphaCompare(7, 128, 1, 0, 0)",
                        "GXSetBlendMode(0, 4, 5, 0)",
                        "GXSetFog(0, 0, 0, -0, 0, {0 0 0 0})"};
    const Calls got = FlushCalls();
    // Must stop the test on a mismatch, because the lines below index got up to 7.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(want[i], got[i]);
    for (size_t i = 4; i < 7; ++i) EXPECT_EQ(want[i], got[i]);
    // Only the type, start and end of the fog call are compared. The near and far distances after
    // them are worked out from the current projection.
    EXPECT_EQ(0u, got[7].find("GXSetFog(0, 0, 0, "));
}

TEST_F(RenderStatesTest, ScopeCases) {
    struct Case {
        const char* name;
        std::vector<std::pair<RenderState, s32>> pushes;
        Calls inScope;
        Calls afterReset;
    };
    // States that share a library call, such as the depth or alpha ones, go out as one call
    // however many of them changed. The single states come first, in state order and not in push
    // order: ClipMode, Dither, ColorWrite is sent as colour update, dither, clip mode. Changing
    // the alpha function alone still causes a call, but with the values of a disabled test.
    const Case cases[] = {
        {"same value as before", {{RenderState::CullMode, 2}, {RenderState::DepthFunc, 3}}, {}, {}},
        {"depth pair: one call",
         {{RenderState::DepthTest, 0}, {RenderState::DepthWrite, 0}},
         {"GXSetZMode(0, 3, 0)"},
         {"GXSetZMode(1, 3, 1)"}},
        {"alpha test on",
         {{RenderState::AlphaTest, 1}, {RenderState::AlphaFunc, 4}, {RenderState::AlphaRef, 10}},
         {"GXSetAlphaCompare(4, 10, 1, 0, 0)"},
         {"GXSetAlphaCompare(7, 128, 1, 0, 0)"}},
        {"alpha function without the test", {{RenderState::AlphaFunc, 4}}, {"GXSetAlphaCompare(7, 128, 1, 0, 0)"},
         {"GXSetAlphaCompare(7, 128, 1, 0, 0)"}},
        {"blend and cull",
         {{RenderState::BlendMode, 1}, {RenderState::CullMode, 0}},
         {"GXSetCullMode(0)", "GXSetBlendMode(1, 4, 5, 0)"},
         {"GXSetCullMode(2)", "GXSetBlendMode(0, 4, 5, 0)"}},
        {"singles in state order", {{RenderState::ClipMode, 1}, {RenderState::Dither, 1}, {RenderState::ColorWrite, 0}},
         {"GXSetColorUpdate(0)", "GXSetDither(1)", "GXSetClipMode(1)"},
         {"GXSetColorUpdate(1)", "GXSetDither(0)", "GXSetClipMode(0)"}},
    };
    for (const Case& c : cases) {
        RenderStatesBuffer scope;
        for (const auto& [state, value] : c.pushes) scope.Set(state, value);
        // The first flush sends only what differs from the last values sent; pushing an equal
        // value sends nothing. The second flush must be empty, and after Reset the third one
        // brings back the outer values.
        EXPECT_EQ(c.inScope, FlushCalls()) << c.name;
        EXPECT_EQ(Calls{}, FlushCalls()) << c.name << ": nothing changed since";
        scope.Reset();
        EXPECT_EQ(c.afterReset, FlushCalls()) << c.name;
    }
    // The same pushes as one run, popped as one run.
    for (const Case& c : cases) {
        std::vector<RenderStatesStack::Change> run;
        for (const auto& [state, value] : c.pushes) run.push_back({state, value});
        // Only the address of this variable matters. It identifies the owner of the pushes, and
        // Push and Pop must be given the same one.
        const int owner = 0;
        RenderStatesStack::Push(run.data(), u32(run.size()), &owner);
        // Each push takes a stack entry even if it does not change the value: the first case sends
        // no call, but still raises the depth to 20.
        EXPECT_EQ(18 + s32(run.size()), RenderStatesStack::GetDepth()) << c.name;
        EXPECT_EQ(c.inScope, FlushCalls()) << c.name << " (one run)";
        RenderStatesStack::Pop(u32(run.size()), &owner);
        EXPECT_EQ(c.afterReset, FlushCalls()) << c.name << " (one run)";
        EXPECT_EQ(18, RenderStatesStack::GetDepth()) << c.name;
    }
}

// A run pushes in list order (the last push of a state wins) and its pops
// restore in reverse; states outside the cache are skipped as single pushes are.
TEST_F(RenderStatesTest, ARunOfPushesActsAsPushesInListOrder) {
    const s32 cull = s32(RenderState::CullMode);
    {
        RenderStatesBuffer scope;
        // CullMode appears twice, so the stack grows by three entries while only two states
        // change. The flush sends the final value 1 and never the 0 in between.
        scope.Set({{RenderState::CullMode, 0}, {RenderState::Dither, 1}, {RenderState::CullMode, 1}});
        EXPECT_EQ(3u, scope.GetCount());
        EXPECT_EQ(21, RenderStatesStack::GetDepth());
        EXPECT_EQ(1, RenderStatesCacheBase::states[cull].value);
        // lastDirty holds the highest changed state, not the one pushed last, which was CullMode.
        EXPECT_EQ(s32(RenderState::Dither), RenderStatesCacheBase::lastDirty);
        EXPECT_EQ((Calls{"GXSetCullMode(1)", "GXSetDither(1)"}), FlushCalls());
        scope.Reset();
        EXPECT_EQ(0u, scope.GetCount());
        EXPECT_EQ(2, RenderStatesCacheBase::states[cull].value);
        EXPECT_EQ((Calls{"GXSetCullMode(2)", "GXSetDither(0)"}), FlushCalls());
    }
    const int owner = 0;
    // The two invalid values lie just below the first entry and just past the last one. Only
    // ClipMode is taken, so the depth becomes 19 and the matching Pop is 1, not 3.
    const RenderStatesStack::Change outside[] = {{RenderState(-1), 5}, {RenderState(RenderStatesCacheBase::kEntryCount), 5},
                                                 {RenderState::ClipMode, 1}};
    RenderStatesStack::Push(outside, 3, &owner);
    EXPECT_EQ(19, RenderStatesStack::GetDepth());
    EXPECT_EQ((Calls{"GXSetClipMode(1)"}), FlushCalls());
    RenderStatesStack::Pop(1, &owner);
    EXPECT_EQ((Calls{"GXSetClipMode(0)"}), FlushCalls());
    EXPECT_EQ(18, RenderStatesStack::GetDepth());
}

// A scope counts only the pushes the stack took: a state it skipped leaves
// nothing for Reset to pop, so the outer scope keeps its entry.
TEST_F(RenderStatesTest, SkippedStatesAreNotCountedByTheScope) {
    const s32 cull = s32(RenderState::CullMode);
    const RenderState outside[] = {RenderState(-1), RenderState(RenderStatesCacheBase::kEntryCount)};
    RenderStatesBuffer outer;
    outer.Set(RenderState::CullMode, 1);
    for (RenderState skipped : outside) {
        RenderStatesBuffer inner;
        inner.Set(skipped, 5);
        inner.Set({{skipped, 5}, {RenderState::Dither, 1}});
        // Three states were passed to Set but only Dither was taken: 18 defaults, one outer entry
        // and one inner entry make 20. If the scope counted all three, Reset would also pop the
        // outer cull mode, and the check for 1 below would fail.
        EXPECT_EQ(1u, inner.GetCount()) << s32(skipped);
        EXPECT_EQ(20, RenderStatesStack::GetDepth()) << s32(skipped);
        inner.Reset();
        EXPECT_EQ(19, RenderStatesStack::GetDepth()) << s32(skipped);
        EXPECT_EQ(1, RenderStatesCacheBase::states[cull].value) << s32(skipped);
        EXPECT_EQ(0, RenderStatesCacheBase::states[s32(RenderState::Dither)].value) << s32(skipped);
    }
    outer.Reset();
    EXPECT_EQ(2, RenderStatesCacheBase::states[cull].value);
    EXPECT_EQ(18, RenderStatesStack::GetDepth());
}

TEST_F(RenderStatesTest, NestedScopesRestoreInReverse) {
    RenderStatesBuffer outer;
    outer.Set(RenderState::CullMode, 1);
    // Float states are kept as their bit pattern in the same s32 entries as the others, which is
    // why the checks below use bit_cast.
    outer.Set(RenderState::FogStart, 250.0f);
    {
        RenderStatesBuffer inner;
        inner.Set(RenderState::CullMode, 0);
        inner.Set(RenderState::FogStart, 10.5f);
        const Calls calls = FlushCalls();
        // Guards the access to calls[0]. The cull mode is a single state and so comes before the
        // fog group, whose arguments are not checked here.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("GXSetCullMode(0)", calls[0]);
        inner.Reset();
    }
    EXPECT_EQ(1, RenderStatesCacheBase::states[s32(RenderState::CullMode)].value);
    EXPECT_EQ(std::bit_cast<s32>(250.0f), RenderStatesCacheBase::states[s32(RenderState::FogStart)].value);
    outer.Reset();
    EXPECT_EQ(2, RenderStatesCacheBase::states[s32(RenderState::CullMode)].value);
    EXPECT_EQ(std::bit_cast<s32>(0.0f), RenderStatesCacheBase::states[s32(RenderState::FogStart)].value);
    EXPECT_EQ(18, RenderStatesStack::GetDepth());
}

TEST_F(RenderStatesTest, FogUsesTheCurrentProjectionsDistances) {
    RenderEngine* engine = RenderEngine::Instance();
    // Depth 0..1 between 0.5 and 50.
    const float n = 0.5f, f = 50.0f;
    // Maps z = 0.5 to depth 0 and z = 50 to depth 1, with w equal to z. The two depth terms are
    // about 1.0101 and -0.50505.
    Matrix4 p(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), -n * f / (f - n), 0, 0, 1, 0);
    engine->PushProjectionMatrix(p);
    float nearZ = 0, farZ = 0;
    // Has to run before the pop, because the distances come from the projection on top of the
    // engine's stack.
    RenderStatesCache::GetNearAndFarZ(nearZ, farZ);
    engine->PopProjectionMatrix();
    // The formula of the fog group, worked by hand: near = -2 (P23 + P33) / |row2 + row3|.
    const float rowSum = std::sqrt(1.0f + (f / (f - n)) * (f / (f - n)) + 2 * (f / (f - n)) + 0.0f);
    // For these numbers near comes to about 0.5025 and far to about 50. Far divides by only about
    // 0.0101, which magnifies rounding errors, so its tolerance is wider.
    EXPECT_NEAR(-2.0f * (-n * f / (f - n)) / rowSum, nearZ, 1e-4f);
    EXPECT_NEAR((n * f / (f - n)) / std::fabs(1.0f - f / (f - n)), farZ, 1e-2f);
}

using RenderStatesDeathTest = RenderStatesTest;

// The 18 defaults already occupy the stack, so kCapacity further pushes cannot fit. The statement
// runs in a child process, which leaves this test's own stack untouched. The check is for an
// orderly exit with a code and a message, and it also applies to builds without asserts.
TEST_F(RenderStatesDeathTest, OverflowIsFatal) {
    EXPECT_EXIT(
        {
            RenderStatesBuffer scope;
            for (int i = 0; i < RenderStatesStack::kCapacity; ++i) scope.Set(RenderState::Dither, i & 1);
        },
        ::testing::ExitedWithCode(226), "2048 render states");
}

#ifndef NDEBUG
// Scope b pushed last, so its entry lies above that of a, and resetting a first would pop an entry
// it does not own. The second block lets a scope be destroyed with its push still on the stack.
// Both checks depend on asserts, so they exist only in debug builds.
TEST_F(RenderStatesDeathTest, ScopesEndingOutOfOrderAssert) {
    EXPECT_DEATH(
        {
            RenderStatesBuffer a;
            RenderStatesBuffer b;
            a.Set(RenderState::Dither, 1);
            b.Set(RenderState::Dither, 0);
            a.Reset();
        },
        "reverse order");
    EXPECT_DEATH(
        {
            RenderStatesBuffer a;
            a.Set(RenderState::Dither, 1);
        },
        "without Reset");
}
#endif

TEST_F(RenderStatesTest, LibraryCallsBehindTheCacheLeaveTheScopesStatesInForce) {
    // A clear, a render target's copy and the present program the z mode and
    // colour update themselves; the next flush sends what the scopes want
    // again, even where it equals what it sent last.
    RenderTarget target(16, 16, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, true, "scope");
    target.copyDepth = true;
    const struct {
        const char* name;
        std::function<void()> behind;
    } cases[] = {
        {"clear", [] { RenderDevice::Instance()->Clear(RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 0), 1.0f, 0); }},
        {"render target copy",
         [&target] {
             target.BeginRender(0);
             target.EndRender();
         }},
        {"present", [] { RenderDevice::Instance()->GetBackBuffer()->Present(); }},
    };
    // Each scope asks for values unlike the defaults, so a state changed behind the cache would
    // show. The first flush's result is dropped: it only makes the cache and the library agree.
    // After the call under test no scope value has changed, yet exactly the colour update and z
    // mode must be sent again, and no other state.
    for (const auto& c : cases) {
        RenderStatesBuffer scope;
        scope.Set(RenderState::ColorWrite, 0);
        scope.Set(RenderState::DepthTest, 0);
        scope.Set(RenderState::DepthWrite, 0);
        scope.Set(RenderState::DepthFunc, 7);
        FlushCalls();
        c.behind();
        EXPECT_EQ((Calls{"GXSetColorUpdate(0)", "GXSetZMode(0, 7, 0)"}), FlushCalls()) << c.name;
        scope.Reset();
        // Sends the defaults again, so that the next case does not start with changes left over
        // from this one.
        FlushCalls();
    }
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
}
