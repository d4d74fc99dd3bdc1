/*
 * Creates emitters by kind and swaps one for another when the wanted kind changes. The Create
 * functions return objects from new that the caller owns and gives back through Delete or
 * EnsureType.
 */
#include "effects/VectorEmitterFactory.h"

#include "effects/BoxEmitter.h"
#include "effects/CircleEmitter.h"
#include "effects/PointEmitter.h"
#include "effects/SphereEmitter.h"

// The order must follow VectorEmitter::Type from 0: "Sphere" is entry 2, as is TYPE_SPHERE.
const char* const VectorEmitterFactory::hints = "Point,Box,Sphere,Circle";

VectorEmitter* VectorEmitterFactory::CreatePointEmitter(const Vector3& position) { return new PointEmitter(position); }

VectorEmitter* VectorEmitterFactory::CreateBoxEmitter(const Vector3& position, const Vector3& size) {
    return new BoxEmitter(position, size);
}

VectorEmitter* VectorEmitterFactory::CreateSphereEmitter(const Vector3& position, float radius) {
    return new SphereEmitter(position, radius);
}

VectorEmitter* VectorEmitterFactory::CreateCircleEmitter(const Vector3& position, float radius) {
    return new CircleEmitter(position, radius);
}

VectorEmitter* VectorEmitterFactory::CreateEmitter(VectorEmitter::Type type) {
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    switch (type) {
        case VectorEmitter::TYPE_BOX: return CreateBoxEmitter(origin, origin);
        case VectorEmitter::TYPE_SPHERE: return CreateSphereEmitter(origin, 0.0f);
        case VectorEmitter::TYPE_CIRCLE: return CreateCircleEmitter(origin, 0.0f);
        default: return CreatePointEmitter(origin);
    }
}

bool VectorEmitterFactory::EnsureType(VectorEmitter** emitter, VectorEmitter::Type type) {
    // The null test matters for TYPE_NONE: a null emitter already reports that kind and would
    // otherwise be left null instead of becoming a point.
    if (*emitter != nullptr && VectorEmitter::GetEmitterType(*emitter) == type) return false;
    // The old emitter's position and size are lost, and other pointers to it dangle from here on.
    Delete(*emitter);
    *emitter = CreateEmitter(type);
    return true;
}

void VectorEmitterFactory::Delete(VectorEmitter* emitter) { delete emitter; }
