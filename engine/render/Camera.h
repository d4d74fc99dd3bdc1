#pragma once
// A projection and a placement in the world; the render engine pushes it to
// get the view and projection matrices.
#include "base/math/Matrix4.h"
#include "engine/render/Frustum.h"
#include "engine/render/Transformation.h"

class Camera {
public:
    Camera() = default;
    virtual ~Camera() = default;
    // Does nothing in the base; derived cameras rebuild their projection.
    virtual void Update(float dt);

    const Matrix4& GetProjection() const { return projection; }
    void SetProjection(const Matrix4& p) { projection = p; }
    Transformation& GetTransformation() { return transformation; }
    const Transformation& GetTransformation() const { return transformation; }
    Frustum& GetFrustum() { return frustum; }
    bool HasChanged() const { return changed; }
    void SetChanged(bool value) { changed = value; }

protected:
    Matrix4 projection;
    Transformation transformation;
    Frustum frustum;  // not computed by the engine core
    bool changed = true;
};
