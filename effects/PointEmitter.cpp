/*
 * Stores one fixed point and copies it between emitters: Refresh pulls it from the other,
 * CopySettings pushes it there.
 */
#include "effects/PointEmitter.h"

#include <cassert>

#include "base/serialization/Serializer.h"

void PointEmitter::Serialize(Serializer* serializer) { serializer->Update("Position", &position); }

void PointEmitter::Refresh(VectorEmitter* other) {
    auto* source = dynamic_cast<PointEmitter*>(other);
    assert(source != nullptr && "PointEmitter::Refresh: another kind of emitter");
    // Where asserts are compiled out, null or another kind of emitter changes nothing.
    if (source != nullptr) position = source->position;
}

void PointEmitter::CopySettings(VectorEmitter* other) {
    auto* target = dynamic_cast<PointEmitter*>(other);
    assert(target != nullptr && "PointEmitter::CopySettings: another kind of emitter");
    if (target != nullptr) target->position = position;
}
