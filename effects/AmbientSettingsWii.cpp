/*
 * Holds one shared settings object, made by CreateSettings when none exists and gone again after
 * DestroySetttings, and hands out its three lights' colours and directions by index.
 */
#include "effects/AmbientSettingsWii.h"

#include <cassert>

#include "base/serialization/Serializer.h"
#include "effects/DirectionalLight.h"

AmbientSettingsWii* AmbientSettingsWii::shared = nullptr;

AmbientSettingsWii::AmbientSettingsWii() { SetName("AmbientSettingsWii"); }

AmbientSettingsWii* AmbientSettingsWii::CreateSettings() {
    if (shared == nullptr) {
        shared = new AmbientSettingsWii();
    }
    return shared;
}

AmbientSettingsWii* AmbientSettingsWii::GetSettings() { return shared; }

void AmbientSettingsWii::DestroySetttings() {
    delete shared;
    shared = nullptr;
}

void AmbientSettingsWii::Serialize(Serializer* serializer) {
    for (int i = 0; i < 3; ++i) {
        // Names count from 1, so slot 0 is "AmbientColor_1".
        serializer->Update(String::Create("AmbientColor_%d", i + 1).c_str(), &ambientColors[i]);
        serializer->Update(String::Create("LightDirection_%d", i + 1).c_str(), &lightDirections[i]);
    }
}

// Past the third light is a caller's fault: asserted in debug builds, and
// the third is read rather than memory past the arrays.
const Color& AmbientSettingsWii::GetAmbientColor(unsigned i) const {
    assert(i < 3);
    return ambientColors[i < 3 ? i : 2];
}

const Vector3& AmbientSettingsWii::GetAmbientLightDirection(unsigned i) {
    assert(i < 3);
    const unsigned k = i < 3 ? i : 2;
    // Computed again on each call, so edits to lightDirections show at the next one; the returned
    // reference points into the cache, and a later call for the same light overwrites it.
    DirectionalLight::NormalizeDirection(-lightDirections[k], lightDirectionCache[k]);
    return lightDirectionCache[k];
}
