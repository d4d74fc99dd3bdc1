/*
 * Draws random points around a centre and copies settings between emitters of this kind. Create
 * picks an angle, a distance and an offset along the axis, then the plane decides which
 * coordinates they go to.
 */
#include "effects/CircleEmitter.h"

#include <cassert>
#include <cmath>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"

namespace {
constexpr float kCirclePi = 3.1415927f;
}

void CircleEmitter::Serialize(Serializer* serializer) {
    serializer->Update("Position", &position);
    serializer->Update("radius", &radius);
    serializer->Update("plane", &plane);
    serializer->Update("filled", &filled);
    serializer->Update("ringWidth", &ringWidth);
    serializer->Update("height", &height);
}

Vector3 CircleEmitter::Create() {
    const float a = kCirclePi * (2.0f * Random::Float());
    float r;
    if (filled) {
        const float f = Random::Float();
        // Squaring the draw pulls points inwards: with radius 10, a draw of 0.5 lands at 2.5
        // instead of 5. ringWidth plays no part in a filled disc.
        r = radius * f * f;
    } else {
        // With radius 10 and ringWidth 2, a draw of -1 gives 9 and a draw of 1 gives 11.
        r = radius + 0.5f * ringWidth * Random::FloatSymmetric();
    }
    const float h = 0.5f * height * Random::FloatSymmetric();
    const float c = r * std::cos(a), s = r * std::sin(a);
    Vector3 p = position;
    // The axes follow in cyclic order: the cosine goes to the axis after the plane's own, the sine
    // to the one after that, and the height to the plane's own axis.
    switch (plane) {
        case 0: p.y += c, p.z += s, p.x += h; break;
        case 1: p.z += c, p.x += s, p.y += h; break;
        case 2: p.x += c, p.y += s, p.z += h; break;
        default: break;
    }
    return p;
}

// Copies from other into this emitter; CopySettings goes the opposite way. With asserts compiled
// out, null or another kind of emitter leaves the settings as they were.
void CircleEmitter::Refresh(VectorEmitter* other) {
    auto* source = dynamic_cast<CircleEmitter*>(other);
    assert(source != nullptr && "CircleEmitter::Refresh: another kind of emitter");
    if (source != nullptr) *this = *source;
}

void CircleEmitter::CopySettings(VectorEmitter* other) {
    auto* target = dynamic_cast<CircleEmitter*>(other);
    assert(target != nullptr && "CircleEmitter::CopySettings: another kind of emitter");
    if (target != nullptr) *target = *this;
}
