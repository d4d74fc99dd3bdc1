/*
 * Projects points to pixels and finds the rectangle around them. One pass gathers the extremes in
 * float and counts the points that are not ahead of the camera; the result is then empty, the
 * whole viewport or a widened and clamped box.
 */
#include "tools/halctool/SceneScreenBox.h"

#include <algorithm>
#include <cmath>

#include "base/math/Vector4.h"

SceneScreenBox SceneScreenBox::Project(const Matrix4& viewProjection, const Vector3* points, int count, int x, int y,
                                       int width, int height) {
    SceneScreenBox box;
    if (count <= 0 || width <= 0 || height <= 0) return box;
    const float originX = float(x), originY = float(y), w = float(width), h = float(height);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    int behind = 0;
    for (int i = 0; i < count; ++i) {
        const Vector4 clip = viewProjection * Vector4(points[i].x, points[i].y, points[i].z, 1.0f);
        // Written as a negation so that a NaN depth also counts as behind; a zero depth must not
        // reach the divisions.
        if (!(clip.w > 0.0f)) {
            ++behind;
            continue;
        }
        const float px = originX + (clip.x / clip.w + 1.0f) * 0.5f * w;
        // Clip y points up and pixels count down, hence the flip: at 0.5 in a height of 480 the
        // pixel is 120 from the top.
        const float py = originY + (1.0f - clip.y / clip.w) * 0.5f * h;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    if (behind == count) return box;
    const float lastX = originX + w - 1.0f, lastY = originY + h - 1.0f;
    if (behind > 0 || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
        box.left = x, box.top = y, box.right = int(lastX), box.bottom = int(lastY);
        return box;
    }
    // Pixel i covers [i, i + 1); clamp in float so that far-off points cannot overflow an int.
    const float left = std::floor(minX) - 1.0f, right = std::ceil(maxX) + 1.0f;
    // Points from 100.3 to 200.6 give bounds of 99 and 202.
    const float top = std::floor(minY) - 1.0f, bottom = std::ceil(maxY) + 1.0f;
    // Must precede the conversions: each bound is clamped on one side only, so a box far outside
    // could still overflow an int.
    if (right < originX || left > lastX || bottom < originY || top > lastY) return box;
    box.left = int(std::max(left, originX));
    box.right = int(std::min(right, lastX));
    box.top = int(std::max(top, originY));
    box.bottom = int(std::min(bottom, lastY));
    return box;
}
