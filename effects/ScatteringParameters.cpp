/*
 * Holds the scene's scattering values in one shared object that exists only between create and
 * destroy, and stores each under its own key.
 */
#include "effects/ScatteringParameters.h"

#include "base/serialization/Serializer.h"

ScatteringParameters* ScatteringParameters::shared = nullptr;

ScatteringParameters::ScatteringParameters() { SetName("ScatteringParameters"); }

ScatteringParameters* ScatteringParameters::CreateScatteringParameters() {
    // An object that already exists is returned untouched, values included.
    if (shared == nullptr) shared = new ScatteringParameters();
    return shared;
}

ScatteringParameters* ScatteringParameters::Get() { return shared; }

void ScatteringParameters::DestroyScatteringParameters() {
    delete shared;
    // Deleting null does nothing, so a repeated destroy is harmless; clearing the pointer lets a
    // later create start from the defaults.
    shared = nullptr;
}

void ScatteringParameters::Serialize(Serializer* serializer) {
    serializer->Update("Scatter_Color0", &colors[0]);
    serializer->Update("Scatter_Color1", &colors[1]);
    serializer->Update("Scatter_Color2", &colors[2]);
    serializer->Update("Scatter_Distance", &distance);
    serializer->Update("Scatter_Directional", &directional);
    serializer->Update("Scatter_Directional_Int", &directionalIntensity);
    serializer->Update("Scatter_SunMultiply", &sunMultiply);
    serializer->Update("Scatter_Activated", &activated);
}
