/*
 * Maps an emitter's run-time class to its kind number, comparing exact classes, so a class derived
 * from one of the four gives TYPE_NONE.
 */
#include "effects/VectorEmitter.h"

#include "effects/BoxEmitter.h"
#include "effects/CircleEmitter.h"
#include "effects/PointEmitter.h"
#include "effects/SphereEmitter.h"

VectorEmitter::Type VectorEmitter::GetEmitterType(const VectorEmitter* emitter) {
    // Must come before typeid, which throws std::bad_typeid for a dereferenced null pointer.
    if (emitter == nullptr) return TYPE_NONE;
    const std::type_info& kind = typeid(*emitter);
    if (kind == typeid(PointEmitter)) return TYPE_POINT;
    if (kind == typeid(BoxEmitter)) return TYPE_BOX;
    if (kind == typeid(SphereEmitter)) return TYPE_SPHERE;
    if (kind == typeid(CircleEmitter)) return TYPE_CIRCLE;
    return TYPE_NONE;
}
