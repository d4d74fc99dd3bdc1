/*
 * An emitter without spread: Create returns the stored position as it is, so results differ only
 * once that position has been changed.
 */
#pragma once
// Always its position ("Position").
#include "effects/VectorEmitter.h"

class PointEmitter : public VectorEmitter {
public:
    explicit PointEmitter(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f)) : VectorEmitter(at) {}

    void Serialize(Serializer* serializer) override;
    Vector3 Create() override { return position; }
    void Refresh(VectorEmitter* other) override;
    void CopySettings(VectorEmitter* other) override;
};
