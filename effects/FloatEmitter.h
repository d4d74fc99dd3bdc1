#pragma once
// A source of per-particle float values (angles, sizes, lifetimes): a
// constant or a random value around a base. The type number is the one the
// effect editor stores ("Type": 0 constant, 1 linear).
#include "base/core/Object.h"

class FloatEmitter : public Object {
public:
    enum Type { TYPE_CONSTANT = 0, TYPE_LINEAR = 1 };

    explicit FloatEmitter(int emitterType) : type(emitterType) {}
    ~FloatEmitter() override = default;

    // The next value (may draw from Random::generator).
    virtual float Create() = 0;
    // The greatest value Create can give.
    virtual float GetMaxValue() const = 0;
    // Copies other's type and settings into this one; other must be of the
    // same kind (else asserts in debug and does nothing).
    virtual void Refresh(FloatEmitter* other) = 0;
    // Copies this one's settings into other; the same kind only, as Refresh.
    virtual void CopySettings(FloatEmitter* other) = 0;
    virtual void SetEmitterType(int emitterType) { type = emitterType; }

    int GetEmitterType() const { return type; }

protected:
    int type;
};
