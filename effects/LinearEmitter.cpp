/*
 * Gives random floats spread around a base value and copies its two settings between emitters of
 * the same class.
 */
#include "effects/LinearEmitter.h"

#include <cassert>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"

void LinearEmitter::Serialize(Serializer* serializer) {
    serializer->Update("Base Value", &baseValue);
    serializer->Update("Variance", &variance);
}

// With base 10 and variance 2, a draw of -0.5 gives 9. Variance 0 gives the base, yet still uses
// up a random number.
float LinearEmitter::Create() { return baseValue + variance * Random::FloatSymmetric(); }

void LinearEmitter::Refresh(FloatEmitter* other) {
    auto* source = dynamic_cast<LinearEmitter*>(other);
    assert(source != nullptr && "LinearEmitter::Refresh: another kind of emitter");
    if (source == nullptr) return;
    type = source->type;
    baseValue = source->baseValue;
    variance = source->variance;
}

// Copies the opposite way to Refresh and leaves the target's type number as it was.
void LinearEmitter::CopySettings(FloatEmitter* other) {
    auto* target = dynamic_cast<LinearEmitter*>(other);
    assert(target != nullptr && "LinearEmitter::CopySettings: another kind of emitter");
    if (target == nullptr) return;
    target->baseValue = baseValue;
    target->variance = variance;
}
