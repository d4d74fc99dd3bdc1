// The screen states' current target: a holder over the back buffer that
// reports its size and forwards its calls, replaced by each new setting.
#include <gtest/gtest.h>

#include "engine/device/RenderTargetMgr.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Counts the calls a holder forwards.
struct CountingTarget {
    TextureBase<TextureImpl>* GetTexture() const { return nullptr; }
    unsigned GetWidth() const { return 64; }
    unsigned GetHeight() const { return 32; }
    void BeginRender() const { ++begins; }
    void EndRender() const { ++ends; }
    mutable int begins = 0;
    mutable int ends = 0;
};

class RenderTargetMgrTest : public devicetest::DeviceTest {};

TEST_F(RenderTargetMgrTest, EachSettingReplacesTheHolderOverTheNewTarget) {
    RenderTargetMgr manager;
    EXPECT_EQ(nullptr, manager.GetRenderTarget());
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    manager.SetRenderTarget(back);
    IRenderTarget* first = manager.GetRenderTarget();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(back->GetWidth(), first->GetWidth());
    EXPECT_EQ(back->GetHeight(), first->GetHeight());
    EXPECT_EQ(back, static_cast<RenderTargetHolder<BackBuffer>*>(first)->GetTarget());

    CountingTarget counting;
    manager.SetRenderTarget(&counting);
    IRenderTarget* second = manager.GetRenderTarget();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(64u, second->GetWidth());
    EXPECT_EQ(32u, second->GetHeight());
    second->BeginRender();
    second->EndRender();
    second->EndRender();
    EXPECT_EQ(1, counting.begins);
    EXPECT_EQ(2, counting.ends);
    EXPECT_EQ(nullptr, second->GetTexture());
}

}  // namespace
