#include "effects/DirectionalLight.h"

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
    const float length = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
    if (length > Math::ZERO_TOLERANCE) {
        out = Vector3(in.x / length, in.y / length, in.z / length);
    } else {
        out = Vector3(1, 0, 0);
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
