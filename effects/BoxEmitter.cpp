/*
 * Draws random points in an axis-aligned box and copies its settings between emitters. Refresh
 * pulls position and size from the other emitter, CopySettings pushes them to it; where asserts
 * are compiled out, a null or another kind of emitter leaves both sides unchanged.
 */
#include "effects/BoxEmitter.h"

#include <cassert>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"

void BoxEmitter::Serialize(Serializer* serializer) {
    serializer->Update("Position", &position);
    serializer->Update("Size", &size);
}

Vector3 BoxEmitter::Create() {
    // Separate statements: the draws must happen x, then y, then z.
    const float x = position.x + size.x * Random::FloatSymmetric();
    // With position 10, size 4 and a draw of -0.5 the coordinate is 8.
    const float y = position.y + size.y * Random::FloatSymmetric();
    const float z = position.z + size.z * Random::FloatSymmetric();
    return Vector3(x, y, z);
}

void BoxEmitter::Refresh(VectorEmitter* other) {
    auto* source = dynamic_cast<BoxEmitter*>(other);
    assert(source != nullptr && "BoxEmitter::Refresh: another kind of emitter");
    if (source == nullptr) return;
    position = source->position;
    size = source->size;
}

void BoxEmitter::CopySettings(VectorEmitter* other) {
    auto* target = dynamic_cast<BoxEmitter*>(other);
    assert(target != nullptr && "BoxEmitter::CopySettings: another kind of emitter");
    if (target == nullptr) return;
    target->position = position;
    target->size = size;
}
