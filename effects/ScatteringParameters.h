#pragma once
// The scene's atmospheric scattering ("ScatteringParameters"), made, filled
// from the level file and destroyed by the environment level.
#include "base/core/Object.h"
#include "base/math/Color.h"

class ScatteringParameters : public Object {
public:
    static ScatteringParameters* CreateScatteringParameters();  // an existing one is kept
    static ScatteringParameters* Get();                         // null when none exists
    static void DestroyScatteringParameters();

    // "Scatter_Color0" to "Scatter_Color2", "Scatter_Distance",
    // "Scatter_Directional", "Scatter_Directional_Int", "Scatter_SunMultiply",
    // "Scatter_Activated".
    void Serialize(Serializer* serializer) override;

    Color colors[3] = {Color(0.529f, 0.71f, 0.984f, 1.0f), Color(0.596f, 0.769f, 0.965f, 1.0f),
                       Color(0.878f, 0.227f, 0.0f, 1.0f)};
    float distance = 0.41f;
    float directional = 83.89f;
    float directionalIntensity = 84.58f;
    float sunMultiply = 1.32f;
    bool activated = false;

private:
    ScatteringParameters();
    static ScatteringParameters* shared;
};
