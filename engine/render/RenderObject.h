#pragma once
// Base of every drawable object: a name, a bounding box and a placement.
#include "base/core/Object.h"
#include "base/math/AxisAlignedBox.h"
#include "engine/render/Transformation.h"

class RendererInterface;

class RenderObject : public Object {
public:
    RenderObject() = default;
    ~RenderObject() override = default;

    // The transformation only, inside a section "Transformation".
    void Serialize(Serializer* serializer) override;
    virtual void Render(RendererInterface* renderer) const = 0;
    virtual void Queue() = 0;

    AxisAlignedBox boundingBox;
    Transformation transformation;
};
