#pragma once
// The pixels a set of world points can touch in a frame: the points taken
// through a composite (projection x view) matrix whose clip w is the depth
// ahead of the camera, onto a viewport at (x, y) of width x height with y
// down. The box is widened by one pixel on every side for the rasteriser's
// edge rule, the texture filter's reach and a field's half-line jitter, and
// kept inside the viewport, outside which nothing is drawn.
#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"

class SceneScreenBox {
public:
    // Every point behind the camera: nothing of the shape is drawn. Some
    // behind: the shape may reach any pixel, the box is the whole viewport.
    // Otherwise the widened box, clamped to the viewport; empty when it lies
    // wholly outside.
    static SceneScreenBox Project(const Matrix4& viewProjection, const Vector3* points, int count, int x, int y,
                                  int width, int height);

    bool IsEmpty() const { return right < left || bottom < top; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }

    // Inclusive pixel bounds.
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};
