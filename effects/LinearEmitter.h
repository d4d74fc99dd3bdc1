#pragma once
// A random value around a base: baseValue + variance x FloatSymmetric()
// ("Base Value", "Variance"). A negative variance mirrors the range.
#include "effects/FloatEmitter.h"

class LinearEmitter : public FloatEmitter {
public:
    LinearEmitter(float base = 0.0f, float spread = 0.0f)
        : FloatEmitter(TYPE_LINEAR), baseValue(base), variance(spread) {}

    void Serialize(Serializer* serializer) override;
    float Create() override;
    float GetMaxValue() const override { return baseValue + variance; }
    void Refresh(FloatEmitter* other) override;
    void CopySettings(FloatEmitter* other) override;

    float baseValue;
    float variance;
};
