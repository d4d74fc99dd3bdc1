// The pixel boxes halctool scene --boxes reports, worked out by hand for a
// camera at the origin looking along +z with a 90 degree vertical field of
// view on a 640 x 480 frame: x = 320 + 240 X / Z, y = 240 - 240 Y / Z, then
// one pixel more on every side.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"
#include "tools/halctool/SceneScreenBox.h"

namespace {

// Near 10, far 1000; the third row only orders depth.
const Matrix4 kScreenBoxProjection(0.75f, 0.0f, 0.0f, 0.0f,  //
                                   0.0f, 1.0f, 0.0f, 0.0f,   //
                                   0.0f, 0.0f, 1000.0f / 990.0f, -10000.0f / 990.0f, 0.0f, 0.0f, 1.0f, 0.0f);

struct ScreenBoxCase {
    const char* name;
    std::vector<Vector3> points;
    int left, top, right, bottom;  // right < left: nothing drawn
};

TEST(SceneScreenBoxTest, ProjectsPointsToTheWidenedPixelBox) {
    const float d = 7.0710678f;  // a quad of half-diagonal 10 turned by 45 degrees
    const ScreenBoxCase cases[] = {
        // 320 +- 26.67, 240 +- 26.67
        {"camera-facing quad 90 ahead", {{10, 0, 90}, {0, 10, 90}, {-10, 0, 90}, {0, -10, 90}}, 292, 212, 348, 268},
        // 320 +- 16.97, 240 +- 16.97
        {"the same turned", {{d, d, 100}, {-d, d, 100}, {-d, -d, 100}, {d, -d, 100}}, 302, 222, 338, 258},
        // x 322.67, y 93.33 to 66.67
        {"above the centre is higher on screen", {{1, 55, 90}, {1, 65, 90}}, 321, 65, 324, 95},
        // x -213.33 to 53.33, y 240
        {"over the left edge is clamped", {{-200, 0, 90}, {-100, 0, 90}}, 0, 239, 55, 241},
        {"wholly right of the frame", {{200, 0, 100}, {300, 0, 100}}, 0, 0, -1, -1},
        {"through the camera's plane", {{0, 0, 100}, {0, 0, -100}}, 0, 0, 639, 479},
        {"behind the camera", {{0, 0, -100}, {5, 5, -50}}, 0, 0, -1, -1},
    };
    for (const ScreenBoxCase& c : cases) {
        const SceneScreenBox box =
            SceneScreenBox::Project(kScreenBoxProjection, c.points.data(), int(c.points.size()), 640, 480);
        EXPECT_EQ(c.left, box.left) << c.name;
        EXPECT_EQ(c.top, box.top) << c.name;
        EXPECT_EQ(c.right, box.right) << c.name;
        EXPECT_EQ(c.bottom, box.bottom) << c.name;
        EXPECT_EQ(c.right < c.left, box.IsEmpty()) << c.name;
    }
}

TEST(SceneScreenBoxTest, ABallIsBoxedByItsNearFace) {
    // Radius 10 round (0, 0, 100): the face at z = 90 reaches 320 +- 26.67, 240 +- 26.67.
    const SceneScreenBox box = SceneScreenBox::ProjectBall(kScreenBoxProjection, Vector3(0, 0, 100), 10.0f, 640, 480);
    EXPECT_EQ(292, box.left);
    EXPECT_EQ(212, box.top);
    EXPECT_EQ(348, box.right);
    EXPECT_EQ(268, box.bottom);
    // Moved by the view: the camera at (50, 0, 0) sees (50, 0, 100) where it saw the origin's ball.
    Matrix4 view;
    view.SetTranslation(Vector3(-50, 0, 0));
    const SceneScreenBox moved =
        SceneScreenBox::ProjectBall(kScreenBoxProjection * view, Vector3(50, 0, 100), 10.0f, 640, 480);
    EXPECT_EQ(box.left, moved.left);
    EXPECT_EQ(box.right, moved.right);
}

}  // namespace
