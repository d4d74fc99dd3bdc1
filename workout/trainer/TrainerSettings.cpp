/*
 * Names the settings object and hands its one value to a serializer.
 */
#include "workout/trainer/TrainerSettings.h"

#include "base/serialization/Serializer.h"

TrainerSettings::TrainerSettings(const String& objectName) { SetName(objectName); }

// Passed by address, so loading can overwrite the 0.015 default.
void TrainerSettings::Serialize(Serializer* serializer) { serializer->Update("Animation blend time", &animationBlendTime); }
