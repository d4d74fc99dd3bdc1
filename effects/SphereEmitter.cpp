/*
 * Gives random points on a sphere's surface and moves the sphere's two settings in and out of an
 * emitter. Refresh reads them from another emitter and CopySettings writes them to one, so the two
 * must always cover the same fields.
 */
#include "effects/SphereEmitter.h"

#include <cassert>
#include <cmath>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"

namespace {
constexpr float kSpherePi = 3.1415927f;
}

void SphereEmitter::Serialize(Serializer* serializer) {
    serializer->Update("Position", &position);
    serializer->Update("radius", &radius);
}

Vector3 SphereEmitter::Create() {
    // Two draws per point, phi before theta: swapping them changes the points a given random
    // sequence yields. Draws of 0.5 and 0.5 give phi 0 and theta pi/2, so the point is position +
    // (radius, 0, 0).
    const float phi = 2.0f * (kSpherePi * Random::Float()) - kSpherePi;  // drawn first
    const float theta = kSpherePi * Random::Float();
    const float s = std::sin(theta);
    return position + radius * Vector3(s * std::cos(phi), s * std::sin(phi), std::cos(theta));
}

void SphereEmitter::Refresh(VectorEmitter* other) {
    auto* source = dynamic_cast<SphereEmitter*>(other);
    assert(source != nullptr && "SphereEmitter::Refresh: another kind of emitter");
    if (source == nullptr) return;
    position = source->position;
    radius = source->radius;
}

void SphereEmitter::CopySettings(VectorEmitter* other) {
    auto* target = dynamic_cast<SphereEmitter*>(other);
    assert(target != nullptr && "SphereEmitter::CopySettings: another kind of emitter");
    if (target == nullptr) return;
    target->position = position;
    target->radius = radius;
}
