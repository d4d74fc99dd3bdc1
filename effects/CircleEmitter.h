#pragma once
// A point on a circle or disc around an axis through the position
// ("Position", "radius", "plane", "filled", "ringWidth", "height"). plane 0
// circles the x axis, 1 the y axis (horizontal), 2 the z axis; any other
// plane gives the position (the numbers are still drawn). A filled disc
// takes radius x Float()^2, more points near the centre; a ring spreads
// ringWidth around the radius; height spreads along the axis.
#include "effects/VectorEmitter.h"

class CircleEmitter : public VectorEmitter {
public:
    explicit CircleEmitter(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f), float circleRadius = 0.0f)
        : VectorEmitter(at), radius(circleRadius) {}

    void Serialize(Serializer* serializer) override;
    Vector3 Create() override;
    void Refresh(VectorEmitter* other) override;
    void CopySettings(VectorEmitter* other) override;

    float radius;
    int plane = 1;
    bool filled = false;
    float ringWidth = 0.0f;
    float height = 0.0f;
};
