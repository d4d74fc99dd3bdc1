#pragma once
// Holds the float emitter of one particle value and converts it when the
// type read differs ("Type", then section "emitter").
#include "base/core/Object.h"
#include "effects/FloatEmitter.h"

class GenericFloatEmitter : public Object {
public:
    // A constant emitter of value 0.
    GenericFloatEmitter();
    // Takes ownership.
    explicit GenericFloatEmitter(FloatEmitter* owned);
    GenericFloatEmitter(const GenericFloatEmitter&) = delete;
    GenericFloatEmitter& operator=(const GenericFloatEmitter&) = delete;
    ~GenericFloatEmitter() override;

    void Serialize(Serializer* serializer) override;

    // Replaces the emitter (the old one is deleted); takes ownership.
    void Set(FloatEmitter* owned);
    FloatEmitter* Get() const { return emitter; }
    FloatEmitter* operator->() const { return emitter; }

private:
    FloatEmitter* emitter;
};
