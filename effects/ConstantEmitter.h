/*
 * Stands in where a varying number is expected but a fixed one is wanted: Create draws no random
 * number, and GetMaxValue is exact because it returns the same member.
 */
#pragma once
// Always the same value ("Value").
#include "effects/FloatEmitter.h"

class ConstantEmitter : public FloatEmitter {
public:
    explicit ConstantEmitter(float constant = 0.0f) : FloatEmitter(TYPE_CONSTANT), value(constant) {}

    void Serialize(Serializer* serializer) override;
    float Create() override { return value; }
    float GetMaxValue() const override { return value; }
    void Refresh(FloatEmitter* other) override;
    void CopySettings(FloatEmitter* other) override;

    float value;
};
