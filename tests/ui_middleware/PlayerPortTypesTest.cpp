/*
 * Pins down what other code relies on in the small value types: a new gradient is all zeros, and
 * sizes and enum types stay as they are. The static_asserts fail the build, the rest fails at run
 * time.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "ui_middleware/Color.h"
#include "ui_middleware/GradientInfo.h"
#include "ui_middleware/Rect16.h"
#include "ui_middleware/SIFunctions.h"

namespace {

TEST(PlayerPortTypes, GradientInfoStartsEmpty) {
    vesk::GradientInfo info;
    for (unsigned i = 0; i < vesk::GradientInfo::kMaxStops; ++i) {
        EXPECT_EQ(info.ratio[i], 0);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(info.colour[i][c], 0);
    }
    EXPECT_EQ(info.stopCount, 0);
    EXPECT_EQ(info.mode, 0);
    // 64 bytes are 16 stops of four channels, without padding.
    EXPECT_EQ(sizeof(info.colour), 64u);
}

TEST(PlayerPortTypes, CoreEnumsAreIntsAndValueTypesAreSmall) {
    static_assert(std::is_same_v<std::underlying_type_t<FI_MovieElementCallbackType>, int>);
    static_assert(std::is_same_v<std::underlying_type_t<FI_PropertyId>, int>);
    static_assert(sizeof(vesk::Color) == 4);
    static_assert(sizeof(vesk::Rect16) == 8);
    // An opaque enum takes any int the core defines.
    auto render = static_cast<FI_MovieElementCallbackType>(1);
    EXPECT_EQ(static_cast<int>(render), 1);
    // Negative edges must survive, so the fields have to be signed.
    vesk::Rect16 rect{-1, -2, 300, 400};
    EXPECT_EQ(rect.left, -1);
    EXPECT_EQ(rect.bottom, 400);
}

}  // namespace
