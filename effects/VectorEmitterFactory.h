#pragma once
// Makes, converts and deletes vector emitters by kind.
#include "effects/VectorEmitter.h"

class VectorEmitterFactory {
public:
    // The editor's names of the kinds, in order.
    static const char* const hints;  // "Point,Box,Sphere,Circle"

    static VectorEmitter* CreatePointEmitter(const Vector3& position);
    static VectorEmitter* CreateBoxEmitter(const Vector3& position, const Vector3& size);
    static VectorEmitter* CreateSphereEmitter(const Vector3& position, float radius);
    static VectorEmitter* CreateCircleEmitter(const Vector3& position, float radius);
    // The kind with its defaults, at the origin; TYPE_NONE and any unknown
    // value give a point.
    static VectorEmitter* CreateEmitter(VectorEmitter::Type type);
    // When *emitter is not of `type`: deletes it, puts CreateEmitter(type)
    // there and returns true. Else false.
    static bool EnsureType(VectorEmitter** emitter, VectorEmitter::Type type);
    static void Delete(VectorEmitter* emitter);  // null allowed
};
