#include "effects/DirectionalLight.h"

#include <algorithm>
#include <cmath>

#include "base/math/Math.h"
#include "base/serialization/Serializer.h"

DirectionalLight* DirectionalLight::current = nullptr;

DirectionalLight::DirectionalLight() {
    SetName("DirectionalLight");
    current = this;
}

DirectionalLight::~DirectionalLight() {
    if (current == this) {
        current = nullptr;
    }
}

DirectionalLight* DirectionalLight::Get() { return current; }

void DirectionalLight::NormalizeDirection(const Vector3& in, Vector3& out) {
    // Read before out is written: in and out may be the same vector.
    Vector3 v = in;
    out = Vector3(1, 0, 0);
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) return;
    if (std::isinf(v.x) || std::isinf(v.y) || std::isinf(v.z)) {
        // Only the infinite components give the direction.
        v = Vector3(std::isinf(v.x) ? std::copysign(1.0f, v.x) : 0.0f, std::isinf(v.y) ? std::copysign(1.0f, v.y) : 0.0f,
                    std::isinf(v.z) ? std::copysign(1.0f, v.z) : 0.0f);
    }
    // Scaled by the largest component before squaring: the squares of large
    // components (1e30) would overflow, those of tiny ones vanish.
    const float largest = std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
    if (!(largest > 0.0f)) return;
    const Vector3 s(v.x / largest, v.y / largest, v.z / largest);
    const float scaled = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (largest * scaled > Math::ZERO_TOLERANCE) {
        out = Vector3(s.x / scaled, s.y / scaled, s.z / scaled);
    }
}

void DirectionalLight::SetDirection(const Vector3& d) {
    direction = d;
    NormalizeDirection(d, normalizedDirection);
}

void DirectionalLight::Serialize(Serializer* serializer) {
    serializer->Update("Use User Direction", &useUserDirection);
    const bool readDirection = serializer->Update("User Direction", &userDirection);
    serializer->Update("Color", &color);
    serializer->Update("AmbientColor", &ambientColor);
    serializer->Update("Shadow color", &shadowColor);
    if (serializer->IsReading() && readDirection) {
        NormalizeDirection(userDirection, normalizedUserDirection);
    }
}
