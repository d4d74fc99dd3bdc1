#include "tools/halctool/SceneScreenBox.h"

#include <algorithm>
#include <cmath>

#include "base/math/Vector4.h"

SceneScreenBox SceneScreenBox::Project(const Matrix4& viewProjection, const Vector3* points, int count, int width,
                                       int height) {
    SceneScreenBox box;
    if (count <= 0 || width <= 0 || height <= 0) return box;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    int behind = 0;
    for (int i = 0; i < count; ++i) {
        const Vector4 clip = viewProjection * Vector4(points[i].x, points[i].y, points[i].z, 1.0f);
        if (!(clip.w > 0.0f)) {
            ++behind;
            continue;
        }
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * float(width);
        const float y = (1.0f - clip.y / clip.w) * 0.5f * float(height);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (behind == count) return box;
    if (behind > 0 || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
        box.left = 0, box.top = 0, box.right = width - 1, box.bottom = height - 1;
        return box;
    }
    // Pixel i covers [i, i + 1); clamp in float so that far-off points cannot overflow an int.
    const float w = float(width), h = float(height);
    const float left = std::floor(minX) - 1.0f, right = std::ceil(maxX) + 1.0f;
    const float top = std::floor(minY) - 1.0f, bottom = std::ceil(maxY) + 1.0f;
    if (right < 0.0f || left > w - 1.0f || bottom < 0.0f || top > h - 1.0f) return box;
    box.left = int(std::max(left, 0.0f));
    box.right = int(std::min(right, w - 1.0f));
    box.top = int(std::max(top, 0.0f));
    box.bottom = int(std::min(bottom, h - 1.0f));
    return box;
}

SceneScreenBox SceneScreenBox::ProjectBall(const Matrix4& viewProjection, const Vector3& centre, float radius,
                                           int width, int height) {
    const float r = std::fabs(radius);
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = Vector3(centre.x + ((i & 1) != 0 ? r : -r), centre.y + ((i & 2) != 0 ? r : -r),
                             centre.z + ((i & 4) != 0 ? r : -r));
    }
    return Project(viewProjection, corners, 8, width, height);
}
