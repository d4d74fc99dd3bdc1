/*
 * Feeds MouseInput raw positions, buttons, wheel steps and double clicks, and checks what each
 * Update makes of them. Position and buttons are compared with the previous update, while wheel
 * and double clicks last for one.
 */
#include <gtest/gtest.h>

#include "base/input/MouseInput.h"

TEST(MouseInputTest, FirstUpdateHasNoDeltaThenMovementIsMeasured) {
    MouseInput::AtExit();
    MouseInput& mouse = *MouseInput::Instance();
    mouse.SetIncoming(0, 100, 50, 1, 3, 1);
    mouse.Update(0.016f);
    EXPECT_EQ(100, mouse.Current().x);
    EXPECT_EQ(0, mouse.Current().deltaX) << "no previous position yet";
    EXPECT_EQ(0, mouse.Current().deltaY);
    EXPECT_EQ(3, mouse.Current().wheel);
    EXPECT_EQ(1u, mouse.Current().doubleClicks);

    mouse.SetIncoming(0, 90, 70, 0, 0, 0);
    mouse.mice[0].incomingWheel = 0;
    mouse.Update(0.016f);
    // Deltas are new minus old: 90 - 100 = -10 and 70 - 50 = 20.
    EXPECT_EQ(-10, mouse.Current().deltaX);
    EXPECT_EQ(20, mouse.Current().deltaY);
    EXPECT_EQ(1u, mouse.Current().previousButtons);
    EXPECT_EQ(0u, mouse.Current().buttons);

    // Wheel and double clicks are consumed by one update.
    mouse.SetIncoming(0, 90, 70, 0, 5, 4);
    mouse.Update(0.016f);
    EXPECT_EQ(5, mouse.Current().wheel);
    mouse.Update(0.016f);
    EXPECT_EQ(0, mouse.Current().wheel);
    EXPECT_EQ(0u, mouse.Current().doubleClicks);

    // Other mice and bad indices leave the current one alone.
    mouse.SetIncoming(7, 1, 1, 1, 1, 1);
    mouse.SetIncoming(1, 5, 5, 2, 0, 0);
    // Index 9 is out of range, so mouse 0 stays current and keeps x = 90.
    mouse.SetCurrentMouse(9);
    mouse.Update(0.016f);
    EXPECT_EQ(0, mouse.currentMouse);
    EXPECT_EQ(90, mouse.Current().x);
    MouseInput::AtExit();
}
