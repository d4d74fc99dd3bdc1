#include "effects/CloudSettings.h"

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

void CloudSettings::Serialize(Serializer* serializer) { serializer->Update("Cloud animation speed", &speed); }
