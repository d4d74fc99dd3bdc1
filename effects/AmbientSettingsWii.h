#pragma once
// The scene's three ambient lights ("AmbientSettingsWii"): colours and
// directions, made and filled by the environment level.
#include "base/core/Object.h"
#include "base/math/Color.h"
#include "base/math/Vector3.h"

class AmbientSettingsWii : public Object {
public:
    static AmbientSettingsWii* CreateSettings();
    static AmbientSettingsWii* GetSettings();  // null when none exists
    static void DestroySetttings();

    // "AmbientColor_1", "LightDirection_1", ... "_3".
    void Serialize(Serializer* serializer) override;

    // i from 0 to 2 (asserted; in release builds larger indices read the last).
    const Color& GetAmbientColor(unsigned i) const;
    // The negated stored direction, normalised (the x axis when too short).
    const Vector3& GetAmbientLightDirection(unsigned i);

    Color ambientColors[3] = {Color::BLACK, Color::BLACK, Color::BLACK};
    Vector3 lightDirections[3] = {Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0)};

private:
    AmbientSettingsWii();
    static AmbientSettingsWii* shared;
    Vector3 lightDirectionCache[3] = {Vector3::ZERO, Vector3::ZERO, Vector3::ZERO};
};
