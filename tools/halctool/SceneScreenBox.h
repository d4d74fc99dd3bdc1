#pragma once
// The pixels a set of world points can touch in a frame: the points taken
// through a composite (projection x view) matrix whose clip w is the depth
// ahead of the camera, onto a viewport of width x height with y down. The box
// is widened by one pixel on every side for the rasteriser's edge rule and
// the texture filter's reach.
#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"

class SceneScreenBox {
public:
    // Every point behind the camera: nothing of the shape is drawn. Some
    // behind: the shape may reach any pixel, the box is the whole frame.
    // Otherwise the widened box, clamped to the frame; empty when it lies
    // wholly outside.
    static SceneScreenBox Project(const Matrix4& viewProjection, const Vector3* points, int count, int width,
                                  int height);
    // The eight corners of the cube of half side radius around centre: its
    // box holds every view of the ball of that radius.
    static SceneScreenBox ProjectBall(const Matrix4& viewProjection, const Vector3& centre, float radius, int width,
                                      int height);

    bool IsEmpty() const { return right < left || bottom < top; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }

    // Inclusive pixel bounds.
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};
