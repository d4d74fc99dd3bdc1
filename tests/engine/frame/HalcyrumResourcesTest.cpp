#include <gtest/gtest.h>

#include "engine/frame/HalcyrumResources.h"

#include "base/serialization/ResourceManager.h"

TEST(HalcyrumResourcesTest, MissingTextureIsMagentaWithDarkerDiagonal) {
    const u8* p = HalcyrumResources::MissingTexture();
    auto pixel = [p](int x, int y) { return p + (y * 32 + x) * 3; };
    // Corners away from the diagonal: pure magenta.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 31}}) {
        EXPECT_EQ(255, pixel(x, y)[0]);
        EXPECT_EQ(0, pixel(x, y)[1]);
        EXPECT_EQ(255, pixel(x, y)[2]);
    }
    // On the diagonal from the lower left to the upper right: darker magenta.
    for (int x = 0; x < 32; ++x) {
        const u8* d = pixel(x, 31 - x);
        EXPECT_LT(d[0], 200) << x;
        EXPECT_EQ(0, d[1]);
        EXPECT_EQ(d[0], d[2]);
    }
    EXPECT_STREQ("Halcyrum/MissingTexture", HalcyrumResources::kMissingTextureName);
    EXPECT_EQ(3072, HalcyrumResources::kMissingTextureBytes);
}

TEST(HalcyrumResourcesTest, MissingTextureIsRegisteredBeforeMain) {
    // Registered with the resource registry by a static
    // initialiser, the result kept in a static bool.
    EXPECT_TRUE(HalcyrumResources::IsRegistered());
    ResourceManager* resources = ResourceManager::Instance();
    EXPECT_EQ(HalcyrumResources::MissingTexture(), resources->GetData("Halcyrum/MissingTexture"));
    EXPECT_EQ(3072u, resources->GetLength("Halcyrum/MissingTexture"));
    EXPECT_EQ(nullptr, resources->GetData("Halcyrum/missingtexture"));  // exact names only
}
