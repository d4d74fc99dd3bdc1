#include "effects/FogParameters.h"

#include "base/serialization/Serializer.h"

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
    shared = nullptr;
}

void FogParameters::Serialize(Serializer* serializer) {
    serializer->Update("Fog enabled", &enabled);
    serializer->Update("Fog mode", &mode);
    serializer->Update("Fog color", &color);
    serializer->Update("Fog start", &start);
    serializer->Update("Fog end", &end);
}

int FogParameters::GetFogMode() const {
    if (mode.Compare(String("FOGMODE_LINEAR")) == 0) return 2;
    if (mode.Compare(String("FOGMODE_EXP")) == 0) return 4;
    if (mode.Compare(String("FOGMODE_EXP_SQR")) == 0) return 5;
    return 0;
}
