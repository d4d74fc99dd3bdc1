/*
 * Holds one settings object behind a static pointer. CreateSettings must run before GetSettings
 * has anything to return, and Serialize then overwrites the defaults in place.
 */
#include "effects/CharacterShaderSettingsWii.h"

#include "base/serialization/Serializer.h"

CharacterShaderSettingsWii* CharacterShaderSettingsWii::shared = nullptr;

CharacterShaderSettingsWii::CharacterShaderSettingsWii() { SetName("CharacterShaderSettingsWii"); }

CharacterShaderSettingsWii* CharacterShaderSettingsWii::CreateSettings() {
    if (shared == nullptr) {
        shared = new CharacterShaderSettingsWii();
    }
    return shared;
}

CharacterShaderSettingsWii* CharacterShaderSettingsWii::GetSettings() { return shared; }

// Clearing the pointer makes GetSettings return null and lets CreateSettings build a fresh object
// with default values. A second call does nothing, since deleting null has no effect. Pointers
// handed out earlier dangle after this.
void CharacterShaderSettingsWii::DestroySetttings() {
    delete shared;
    shared = nullptr;
}

void CharacterShaderSettingsWii::Serialize(Serializer* serializer) {
    serializer->Update("SpecularIntensity", &specularIntensity);
    serializer->Update("SkinSpecularIntensity", &skinSpecularIntensity);
    serializer->Update("SubdermalIntensity", &subdermalIntensity);
    serializer->Update("RimColor", &rimColor);
    serializer->Update("SkinRimColor", &skinRimColor);
}
