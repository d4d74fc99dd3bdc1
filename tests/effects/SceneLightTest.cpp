// The scene light's and the ambient settings' directions, and the shared
// objects' lifetimes.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/AmbientSettingsWii.h"
#include "effects/CharacterShaderSettingsWii.h"
#include "effects/DirectionalLight.h"

namespace {

// Checks that stored light vectors come out as unit directions, with the x axis standing in where
// none can be formed, and that lights and settings objects appear and vanish through static
// accessors. Those accessors reach process-wide state, so the tests end the light's scope or
// destroy the settings before finishing, and expect null afterwards. Vectors are compared by
// component, to within 1e-6.
void ExpectNear(const Vector3& expected, const Vector3& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

TEST(DirectionalLightTest, NormalizeDirectionFallsBackToTheXAxis) {
    struct row {
        Vector3 In, Out;
    };
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). 3e30 and 4e30 must keep that ratio although
    // their squares, near 1e61, exceed float's limit of about 3.4e38. Infinite components share
    // the direction equally and finite ones drop to 0, hence 0.7071 twice.
    const row rows[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{0.000001f, 0, 0}, {1, 0, 0}},  // not above the tolerance
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        // Components whose squares overflow or vanish in float, and infinite ones.
        {{1e30f, 0, 0}, {1, 0, 0}},
        {{0, -3e30f, 4e30f}, {0, -0.6f, 0.8f}},
        {{3e-20f, 4e-20f, 0}, {1, 0, 0}},  // not above the tolerance either
        {{3e-3f, 0, 4e-3f}, {0.6f, 0, 0.8f}},
        {{INFINITY, 0, 5}, {1, 0, 0}},
        {{0, -INFINITY, 0}, {0, -1, 0}},
        {{INFINITY, INFINITY, 1}, {0.70710677f, 0.70710677f, 0}},
        {{NAN, 0, 1}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        Vector3 out;
        DirectionalLight::NormalizeDirection(r.In, out);
        // A NaN result fails here as well, since no difference from it counts as within the
        // tolerance.
        EXPECT_NEAR(r.Out.x, out.x, 1e-6f);
        EXPECT_NEAR(r.Out.y, out.y, 1e-6f);
        EXPECT_NEAR(r.Out.z, out.z, 1e-6f);
    }
}

// Normalising a vector in place (in and out the same object) gives its
// direction, not the fallback axis.
TEST(DirectionalLightTest, NormalizeDirectionInPlace) {
    Vector3 v(0, 3, -4);
    // Storing the fallback in the output before reading the input would give (1, 0, 0) here.
    DirectionalLight::NormalizeDirection(v, v);
    ExpectNear(Vector3(0, 0.6f, -0.8f), v);
    Vector3 tiny(0, 0, 0);
    DirectionalLight::NormalizeDirection(tiny, tiny);
    ExpectNear(Vector3(1, 0, 0), tiny);
}

TEST(DirectionalLightTest, TheNewestLightIsTheSceneLightUntilItGoes) {
    // Holds only while no other light is alive in the process.
    EXPECT_EQ(nullptr, DirectionalLight::Get());
    {
        DirectionalLight light;
        EXPECT_EQ(&light, DirectionalLight::Get());
        light.SetDirection(Vector3(0, 0, -2));
        ExpectNear(Vector3(0, 0, -1), light.GetLightDirection());
        light.useUserDirection = true;
        ExpectNear(Vector3(1, 0, 0), light.GetLightDirection());
    }
    EXPECT_EQ(nullptr, DirectionalLight::Get());
}

TEST(AmbientSettingsTest, LightDirectionIsTheNegatedStoredOneNormalised) {
    AmbientSettingsWii* settings = AmbientSettingsWii::CreateSettings();
    EXPECT_EQ(settings, AmbientSettingsWii::CreateSettings());
    settings->lightDirections[0] = Vector3(0, -2, 0);
    settings->lightDirections[1] = Vector3(0, 0, 0);
    ExpectNear(Vector3(0, 1, 0), settings->GetAmbientLightDirection(0));
    // Negation comes first: zero stays zero and then falls back to +x. Normalising first would
    // turn the fallback into -x.
    ExpectNear(Vector3(1, 0, 0), settings->GetAmbientLightDirection(1));
    ExpectNear(Vector3(-1, 0, 0), settings->GetAmbientLightDirection(2));  // the default x axis, negated
    settings->lightDirections[1] = Vector3(0, 0, -1e30f);  // a square past float's range
    ExpectNear(Vector3(0, 0, 1), settings->GetAmbientLightDirection(1));
    // One destroy suffices after two CreateSettings calls: they are not counted.
    AmbientSettingsWii::DestroySetttings();
    EXPECT_EQ(nullptr, AmbientSettingsWii::GetSettings());
}

TEST(CharacterShaderSettingsTest, DefaultsAndOneSharedObject) {
    CharacterShaderSettingsWii* settings = CharacterShaderSettingsWii::CreateSettings();
    EXPECT_EQ(settings, CharacterShaderSettingsWii::GetSettings());
    EXPECT_STREQ("CharacterShaderSettingsWii", settings->GetName().c_str());
    EXPECT_FLOAT_EQ(1.0f, settings->specularIntensity);
    EXPECT_EQ(Color(128, 128, 128, 0), settings->rimColor);
    CharacterShaderSettingsWii::DestroySetttings();
    EXPECT_EQ(nullptr, CharacterShaderSettingsWii::GetSettings());
}

}  // namespace
