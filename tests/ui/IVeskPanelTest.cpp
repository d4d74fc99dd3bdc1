// A panel's key repeat, pointer, 3D placement and modal tint.
#include "ui/IVeskPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/CBackBufferBlur.h"
#include "ui/CVeskPanel2DModal.h"
#include "ui/CVeskPanel3D.h"

namespace {

using CVesk::IVeskPanel;

// Frames (from 1) on which a key held for `frames` frames at 60 fps is sent.
std::vector<int> SentFrames(int frames) {
    float hold = 0.0f, timer = 0.0f;
    std::vector<int> sent;
    for (int frame = 1; frame <= frames; ++frame) {
        if (IVeskPanel::StepKeyRepeat(hold, timer, 1.0f / 60.0f, true)) sent.push_back(frame);
    }
    return sent;
}

TEST(PanelKeyRepeatTest, AKeyHeldThreeSecondsSpeedsUpStageByStage) {
    const std::vector<int> sent = SentFrames(180);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(1, sent[0]);
    // Expected interval (frames) by the hold time at the send that starts it.
    struct Stage {
        float from, to, interval;
    };
    const Stage stages[] = {{0.0f, 0.5f, 10.0f}, {0.5f, 1.0f, 6.0f},  {1.0f, 1.5f, 5.0f},
                            {1.5f, 2.0f, 3.333f}, {2.0f, 2.5f, 1.875f}, {2.5f, 3.0f, 1.0f}};
    for (const Stage& stage : stages) {
        int count = 0;
        double total = 0.0;
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            const float held = float(sent[i]) / 60.0f;
            if (held < stage.from + 0.02f || held > stage.to - 0.02f) continue;  // clear of the boundaries
            ++count;
            total += sent[i + 1] - sent[i];
            EXPECT_NEAR(stage.interval, sent[i + 1] - sent[i], 1.0) << "frame " << sent[i];
        }
        ASSERT_GT(count, 0);
        // Whole intervals exactly; fractional ones round up to the next frame.
        EXPECT_NEAR(std::ceil(stage.interval), total / count, 0.01) << "stage from " << stage.from;
    }
    // The last half second: every frame, not every other one.
    for (int frame = 152; frame <= 180; ++frame) {
        EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), frame)) << frame;
    }
}

TEST(PanelKeyRepeatTest, AOneFrameReleaseStartsOverAtTheSlowestRate) {
    float hold = 0.0f, timer = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 150; ++frame) IVeskPanel::StepKeyRepeat(hold, timer, dt, true);
    EXPECT_FALSE(IVeskPanel::StepKeyRepeat(hold, timer, dt, false));
    EXPECT_EQ(0.0f, hold);
    EXPECT_TRUE(IVeskPanel::StepKeyRepeat(hold, timer, dt, true));  // sent at once
    int next = 0;
    for (int frame = 2; frame <= 20 && next == 0; ++frame) {
        if (IVeskPanel::StepKeyRepeat(hold, timer, dt, true)) next = frame;
    }
    EXPECT_NEAR(11, next, 1);  // a sixth of a second later
}

TEST(PanelPointerTest, MoveThenHeldThenReleasedThenNothing) {
    bool pressed = false;
    struct Step {
        bool button, start, moved;
        int state;
    };
    const Step steps[] = {
        {false, false, true, 0},   // moved
        {true, true, false, -1},   // the press's first update: no move, nothing
        {true, false, false, 2},   // held
        {true, false, true, 2},    // held while moving
        {false, false, false, 1},  // released
        {false, false, false, -1}, // nothing
        {true, false, false, -1},  // button without the start input: not a press
    };
    int i = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(step.state, IVeskPanel::StepPointer(pressed, step.button, step.start, step.moved)) << i++;
    }
}

TEST(PanelPointerTest, AimOutsideTheScreenLandsOnTheMovieEdge) {
    struct Case {
        float aim;
        int expected;
    };
    const Case cases[] = {{0.0f, 320}, {1.0f, 639}, {1.5f, 639}, {-1.0f, 0}, {-1.5f, 0}, {0.5f, 480}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, IVeskPanel::PointerCoordinate(c.aim, 640, 640)) << c.aim;
    EXPECT_EQ(0, IVeskPanel::PointerCoordinate(1.0f, 640, 0));  // no movie: no negative pixel
}

TEST(Panel3DTest, NinetyDegreesTurnsThePlaneAQuarterAboutTheVerticalAxis) {
    const Matrix4 view = CVesk::CVeskPanel3D::ViewMatrix(640, 480, 90.0f);
    // The movie's right edge (x along +x) now runs along -z ... or +z: a quarter turn.
    const Vector3 right(1.0f, 0.0f, 0.0f);
    const float x = view.m[0] * right.x, z = view.m[8] * right.x;
    EXPECT_NEAR(0.0f, x, 1e-6f);
    EXPECT_NEAR(1.0f, std::fabs(z), 1e-6f);
    // y is flipped upward, whatever the turn.
    EXPECT_EQ(-1.0f, view.m[5]);
    // At 0 degrees the centre of the movie sits on the origin.
    const Matrix4 flat = CVesk::CVeskPanel3D::ViewMatrix(640, 480, 0.0f);
    EXPECT_EQ(-320.0f, flat.m[3]);
    EXPECT_EQ(240.0f, flat.m[7]);
}

TEST(PanelModalTest, EveryModalPanelDarkensTheSharedBlur) {
    CVesk::CBackBufferBlur blur;
    EXPECT_NEAR(64.0f / 255.0f, blur.tint.a, 1e-6f);
    {
        CVesk::CVeskPanel2DModal first(1, nullptr, nullptr, &blur);
        CVesk::CVeskPanel2DModal second(2, nullptr, nullptr, &blur);
        EXPECT_EQ(CVesk::Types::PANEL_TYPE_2D_MODAL, second.GetType());
        EXPECT_TRUE(second.IsPanel2D());
    }
    EXPECT_EQ(0.0f, blur.tint.r);
    EXPECT_NEAR(180.0f / 255.0f, blur.tint.a, 1e-6f);
    blur.InitFadeIn();
    blur.Tick(0.1f);
    EXPECT_NEAR(0.4f, blur.GetAlpha(), 1e-5f);
    blur.Tick(0.1f);
    blur.Tick(0.1f);
    EXPECT_EQ(1.0f, blur.GetAlpha());
    blur.InitFadeOut();
    blur.Tick(0.3f);
    EXPECT_EQ(0.0f, blur.GetAlpha());
}

}  // namespace
