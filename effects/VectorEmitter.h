#pragma once
// A source of per-particle positions or velocities: a point, a box, the
// surface of a sphere or a circle, each around its own position. The kind
// number is the one the effect editor stores ("Type").
#include "base/core/Object.h"
#include "base/math/Vector3.h"

class VectorEmitter : public Object {
public:
    enum Type { TYPE_NONE = -1, TYPE_POINT = 0, TYPE_BOX = 1, TYPE_SPHERE = 2, TYPE_CIRCLE = 3 };

    VectorEmitter() = default;
    explicit VectorEmitter(const Vector3& at) : position(at) {}
    ~VectorEmitter() override = default;

    // The next vector (may draw from Random::generator).
    virtual Vector3 Create() = 0;
    virtual bool CanEmit() { return true; }
    virtual void SetPosition(const Vector3& at) { position = at; }
    virtual Vector3 GetPosition() const { return position; }
    // Copies other's fields into this one; other must be of the same kind
    // (else asserts in debug and does nothing).
    virtual void Refresh(VectorEmitter* other) = 0;
    // Copies this one's fields into other; the same kind only, as Refresh.
    virtual void CopySettings(VectorEmitter* other) = 0;

    // The kind by run-time class; TYPE_NONE for null or another class.
    static Type GetEmitterType(const VectorEmitter* emitter);

protected:
    Vector3 position{0.0f, 0.0f, 0.0f};
};
