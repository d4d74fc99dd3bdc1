// The shared fog parameters: one object, and the fog type of each mode.
#include <gtest/gtest.h>

#include "effects/FogParameters.h"

namespace {

TEST(FogParametersTest, OneSharedObjectBetweenCreateAndDestroy) {
    EXPECT_EQ(nullptr, FogParameters::Get());
    FogParameters* fog = FogParameters::CreateFogParameters();
    ASSERT_NE(nullptr, fog);
    EXPECT_EQ(fog, FogParameters::CreateFogParameters());
    EXPECT_EQ(fog, FogParameters::Get());
    EXPECT_STREQ("FogParameters", fog->GetName().c_str());
    FogParameters::DestroyFogParameters();
    EXPECT_EQ(nullptr, FogParameters::Get());
    FogParameters::DestroyFogParameters();  // again: nothing to do
}

TEST(FogParametersTest, ModeToFogType) {
    struct row {
        const char* Mode;
        int Type;
    };
    const row rows[] = {{"FOGMODE_LINEAR", 2}, {"FOGMODE_EXP", 4}, {"FOGMODE_EXP_SQR", 5},
                        {"fogmode_linear", 0}, {"", 0},          {"FOGMODE_EXP2", 0}};
    FogParameters* fog = FogParameters::CreateFogParameters();
    for (const row& r : rows) {
        fog->mode = r.Mode;
        EXPECT_EQ(r.Type, fog->GetFogMode()) << r.Mode;
    }
    FogParameters::DestroyFogParameters();
}

}  // namespace
