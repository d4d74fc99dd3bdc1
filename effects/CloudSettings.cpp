#include "effects/CloudSettings.h"

#include <cmath>

#include "base/serialization/Serializer.h"

CloudSettings* CloudSettings::shared = nullptr;

CloudSettings::CloudSettings() { SetName("CloudSettings"); }

CloudSettings* CloudSettings::CreateSettings() {
    if (shared == nullptr) shared = new CloudSettings();
    return shared;
}

CloudSettings* CloudSettings::GetSettings() { return shared; }

void CloudSettings::DestroySetttings() {
    delete shared;
    shared = nullptr;
}

void CloudSettings::Serialize(Serializer* serializer) {
    serializer->Update("Cloud animation speed", &speed);
    // A speed that is no number reads as 0: the clouds' angle would be NaN for good.
    if (!std::isfinite(speed)) speed = 0.0f;
}
