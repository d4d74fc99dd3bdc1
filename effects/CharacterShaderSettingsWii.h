#pragma once
// The character shaders' shared shading settings ("CharacterShaderSettingsWii"),
// made and destroyed by the trainer and filled from its "Trainer" cast.
#include "base/core/Object.h"
#include "base/math/Color.h"

class CharacterShaderSettingsWii : public Object {
public:
    // A new shared object; one that exists is kept (and returned).
    static CharacterShaderSettingsWii* CreateSettings();
    // The shared object, or null.
    static CharacterShaderSettingsWii* GetSettings();
    static void DestroySetttings();

    // "SpecularIntensity", "SkinSpecularIntensity", "SubdermalIntensity",
    // "RimColor", "SkinRimColor", in this order.
    void Serialize(Serializer* serializer) override;

    float specularIntensity = 1.0f;
    float skinSpecularIntensity = 1.0f;
    float subdermalIntensity = 1.0f;
    Color rimColor{128, 128, 128, 0};
    Color skinRimColor{128, 128, 128, 0};

private:
    CharacterShaderSettingsWii();
    static CharacterShaderSettingsWii* shared;
};
