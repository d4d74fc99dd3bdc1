/*
 * Keeps one fog object behind a static pointer and moves its settings through a serializer.
 * Creation must come before Get is of use, and after destruction Get gives null until the next
 * creation. The mode is held as the stored number and turned into the graphics library's number
 * only when GetFogMode is asked.
 */
#include "effects/FogParameters.h"

#include <cmath>

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"

FogParameters* FogParameters::shared = nullptr;

FogParameters::FogParameters() { SetName("FogParameters"); }

FogParameters* FogParameters::CreateFogParameters() {
    if (shared == nullptr) {
        shared = new FogParameters();
    }
    return shared;
}

FogParameters* FogParameters::Get() { return shared; }

void FogParameters::DestroyFogParameters() {
    delete shared;
    // Without this reset, Get would hand out the deleted object and CreateFogParameters would
    // never make a new one.
    shared = nullptr;
}

void FogParameters::Serialize(Serializer* serializer) {
    serializer->Update("Fog enabled", &enabled);
    SerializerHintCombobox modes(SerializerHint::SCOPE_DEFAULT);
    modes.Add(String("FOGMODE_LINEAR"), FOGMODE_LINEAR);
    modes.Add(String("FOGMODE_EXP"), FOGMODE_EXP);
    modes.Add(String("FOGMODE_EXP_SQR"), FOGMODE_EXP_SQR);
    // The list of choices is handed over before the value it describes. The number that comes back
    // is not range checked here; GetFogMode turns an unknown one into no fog.
    serializer->SetHint(modes);
    serializer->Update("Fog mode", &mode);
    serializer->Update("Fog color", &color);
    serializer->Update("Fog start", &start);
    serializer->Update("Fog end", &end);
    // A range that is no number reads as 0 (no fog range), as other times do.
    if (!std::isfinite(start)) start = 0.0f;
    // This runs on writing passes as well, so both distances are finite after any pass.
    if (!std::isfinite(end)) end = 0.0f;
}

int FogParameters::GetFogMode() const {
    switch (mode) {
    case FOGMODE_LINEAR: return 2;   // perspective linear
    case FOGMODE_EXP: return 4;      // perspective exponential
    case FOGMODE_EXP_SQR: return 5;  // perspective exponential squared
    default: return 0;               // no fog
    }
}
