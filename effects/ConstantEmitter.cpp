/*
 * Stores and copies the single number of a constant emitter. Refresh pulls from the other emitter
 * and CopySettings pushes to it; both leave everything unchanged on a mismatched kind once asserts
 * are compiled out.
 */
#include "effects/ConstantEmitter.h"

#include <cassert>

#include "base/serialization/Serializer.h"

void ConstantEmitter::Serialize(Serializer* serializer) { serializer->Update("Value", &value); }

void ConstantEmitter::Refresh(FloatEmitter* other) {
    auto* source = dynamic_cast<ConstantEmitter*>(other);
    assert(source != nullptr && "ConstantEmitter::Refresh: another kind of emitter");
    if (source == nullptr) return;
    type = source->type;
    value = source->value;
}

void ConstantEmitter::CopySettings(FloatEmitter* other) {
    auto* target = dynamic_cast<ConstantEmitter*>(other);
    assert(target != nullptr && "ConstantEmitter::CopySettings: another kind of emitter");
    if (target == nullptr) return;
    // The target keeps its own type here, whereas Refresh takes over type and value.
    target->value = value;
}
