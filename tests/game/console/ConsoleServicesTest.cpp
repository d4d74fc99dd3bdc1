// Rumble's master switch, the pointer's pixel position and the input mapper
// that answers nothing yet.
#include <gtest/gtest.h>

#include "base/input/InputController.h"
#include "game/console/ForceFeedback.h"
#include "game/console/InputMapperGame.h"
#include "game/console/WiiPointer.h"

// Checks three console helpers by the state or answers they leave. The rumble test walks one
// ForceFeedback through refusal, update and switching off. The pointer test writes a normalised
// position into WiiPointer's static slot and reads the pixels back, and the mapper test asks
// InputMapperGame first directly, then through the shared InputController.
TEST(ForceFeedbackTest, DisabledUntilTheNextUpdate) {
    ForceFeedback feedback;
    feedback.Init();
    feedback.DisableUntilUpdate();
    EXPECT_FALSE(feedback.isMasterEnabled);
    feedback.EnableMasterFlag(true);  // refused until Update
    EXPECT_FALSE(feedback.isMasterEnabled);
    feedback.DisableUntilUpdate();  // a second one changes nothing
    feedback.Update(0.0f);
    // The second disable came when the flag was already false; had it saved that value for Update
    // to restore, this would be false.
    EXPECT_TRUE(feedback.isMasterEnabled);
    EXPECT_FALSE(feedback.isDisabledUntilUpdate);
    feedback.EnableMasterFlag(false);
    EXPECT_FALSE(feedback.isMasterEnabled);
    // Asked with the master flag off, so this answer depends on the index and not on the switch.
    EXPECT_TRUE(feedback.IsEnabled(3));
    EXPECT_FALSE(feedback.IsEnabled(4));
}

TEST(WiiPointerTest, PixelPositionFromTheNormalisedOne) {
    WiiPointer::Init();
    struct Case { float nx, ny, px, py; };
    const Case cases[] = {{0.0f, 0.0f, 320.0f, 240.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 640.0f, 480.0f},
                          {0.5f, -0.5f, 480.0f, 120.0f}};
    for (const Case& c : cases) {
        WiiPointer::GetNormalizedAimPosition(2) = Vector2(c.nx, c.ny);
        WiiPointer::CalculatePixelAimPosition(2, Vector2(640.0f, 480.0f));
        // Maps -1..1 onto 0..size: 0.5 gives (0.5 + 1) / 2 * 640 = 480, and -0.5 gives 0.25 * 480
        // = 120.
        EXPECT_FLOAT_EQ(c.px, WiiPointer::aimPosition[2].x);
        EXPECT_FLOAT_EQ(c.py, WiiPointer::aimPosition[2].y);
    }
    // Only slot 2 was calculated; a slot 0 converted along with it would hold the centre, 320.
    EXPECT_FLOAT_EQ(0.0f, WiiPointer::aimPosition[0].x);
}

namespace {
// A lower-priority mapper that answers everything, to see the fall-through.
class AnswerAll : public InputMapper {
public:
    float ReadInput(unsigned, int, int) override { return 7.0f; }
};
}  // namespace

TEST(InputMapperGameTest, AnswersNothingSoTheControllerAsksTheNextMapper) {
    InputMapperGame mapper;
    for (unsigned id : {0x40514000u, 0x40554007u, 0x40614000u, 0x40604014u, 0x40524000u}) {
        for (int player : {-1, 0, 3}) {
            EXPECT_EQ(InputMapper::NOT_HANDLED, mapper.ReadInput(id, player, 0)) << std::hex << id;
        }
    }
    EXPECT_EQ(128u, mapper.priority);

    auto* game = new InputMapperGame();
    auto* next = new AnswerAll();
    // Below the game mapper's 128, so it is asked second, and the 7 below arrives only if the game
    // mapper declined.
    next->priority = 1;
    InputController::Instance()->RegisterInputMapper("game", game);
    InputController::Instance()->RegisterInputMapper("next", next);
    EXPECT_FLOAT_EQ(7.0f, InputController::Instance()->ReadInput(0x40554000u, 0, 0));
    InputController::Instance()->UnregisterInputMapper("next");
    InputController::Instance()->UnregisterInputMapper("game");
}
