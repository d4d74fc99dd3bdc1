#pragma once
// The trainer's one tunable value, read from the "GlobalTrainerSettings"
// cast's file: how long a step's animation cross-fades into the next.
#include "base/core/Object.h"

class TrainerSettings : public Object {
public:
    explicit TrainerSettings(const String& objectName);

    // Exactly one value: "Animation blend time".
    void Serialize(Serializer* serializer) override;

    float animationBlendTime = 0.015f;  // seconds
};
