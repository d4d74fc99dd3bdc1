// The shadow pass stand-in: statics only, no target yet.
#include "effects/ShadowCaster.h"

#include <gtest/gtest.h>

TEST(ShadowCasterTest, TargetsAreNotedWithoutATexture) {
    EXPECT_FALSE(ShadowCaster::AreRenderTargetsInitialised());
    ShadowCaster::InitRenderTargets();
    EXPECT_TRUE(ShadowCaster::AreRenderTargetsInitialised());
    ShadowCaster::Update(1.0f / 60.0f);
    ShadowCaster::BeginRender();
    ShadowCaster::EndRender();
    EXPECT_EQ(nullptr, ShadowCaster::GetShadowTexture());
    ShadowCaster::ExitRenderTargets();
    EXPECT_FALSE(ShadowCaster::AreRenderTargetsInitialised());
}
