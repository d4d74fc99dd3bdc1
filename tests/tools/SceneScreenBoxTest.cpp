// The pixel boxes halctool scene --boxes reports, worked out by hand for a
// camera at the origin looking along +z with a 90 degree vertical field of
// view on a 640 x 480 viewport: x = 320 + 240 X / Z, y = 240 - 240 Y / Z,
// then one pixel more on every side.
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
            SceneScreenBox::Project(kScreenBoxProjection, c.points.data(), int(c.points.size()), 0, 0, 640, 480);
        EXPECT_EQ(c.left, box.left) << c.name;
        EXPECT_EQ(c.top, box.top) << c.name;
        EXPECT_EQ(c.right, box.right) << c.name;
        EXPECT_EQ(c.bottom, box.bottom) << c.name;
        EXPECT_EQ(c.right < c.left, box.IsEmpty()) << c.name;
    }
}

TEST(SceneScreenBoxTest, TheViewAndTheViewportPlaceThePoints) {
    // Seen from (50, 0, 0), (60, 10, 90) is where (10, 10, 90) is seen from the origin: x 346.67.
    Matrix4 view;
    view.SetTranslation(Vector3(-50, 0, 0));
    const Matrix4 viewProjection = kScreenBoxProjection * view;
    const Vector3 point(60, 10, 90);
    struct ViewportCase {
        const char* name;
        int x, y, width, height;
        int left, top, right, bottom;
    } const cases[] = {
        // y 240 - 26.67
        {"full frame", 0, 0, 640, 480, 345, 212, 348, 215},
        // the interlaced frame's 456 lines: y 228 - 25.33
        {"456 lines", 0, 0, 640, 456, 345, 201, 348, 204},
        // moved by (10, 20)
        {"moved viewport", 10, 20, 640, 456, 355, 221, 358, 224},
    };
    for (const ViewportCase& c : cases) {
        const SceneScreenBox box = SceneScreenBox::Project(viewProjection, &point, 1, c.x, c.y, c.width, c.height);
        EXPECT_EQ(c.left, box.left) << c.name;
        EXPECT_EQ(c.top, box.top) << c.name;
        EXPECT_EQ(c.right, box.right) << c.name;
        EXPECT_EQ(c.bottom, box.bottom) << c.name;
    }
    // Only the viewport is drawn: x -203.33 to 63.33 stops at its first column; y 248.
    const Vector3 over[] = {{-200, 0, 90}, {-100, 0, 90}};
    const SceneScreenBox clamped = SceneScreenBox::Project(kScreenBoxProjection, over, 2, 10, 20, 640, 456);
    EXPECT_EQ(10, clamped.left);
    EXPECT_EQ(247, clamped.top);
    EXPECT_EQ(65, clamped.right);
    EXPECT_EQ(249, clamped.bottom);
    // Partly behind the camera: the whole viewport, not the frame.
    const Vector3 straddling[] = {{0, 0, 100}, {0, 0, -100}};
    const SceneScreenBox whole = SceneScreenBox::Project(kScreenBoxProjection, straddling, 2, 10, 20, 640, 456);
    EXPECT_EQ(10, whole.left);
    EXPECT_EQ(20, whole.top);
    EXPECT_EQ(649, whole.right);
    EXPECT_EQ(475, whole.bottom);
}

}  // namespace
