#pragma once
// A point inside the box of half-extent `size` around the position
// ("Position", "Size"); x, y and z are drawn in that order.
#include "effects/VectorEmitter.h"

class BoxEmitter : public VectorEmitter {
public:
    explicit BoxEmitter(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f), const Vector3& halfExtent = Vector3(0.0f, 0.0f, 0.0f))
        : VectorEmitter(at), size(halfExtent) {}

    void Serialize(Serializer* serializer) override;
    Vector3 Create() override;
    void Refresh(VectorEmitter* other) override;
    void CopySettings(VectorEmitter* other) override;

    Vector3 size;
};
