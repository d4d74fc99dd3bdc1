#pragma once
// The face's blink layer: full and half blinks placed at random in the
// windows the face's planning gives it, each played when the face clock
// reaches it. Its pose is sampled but never blended into the trainer's.
#include <vector>

#include "workout/trainer/SimpleLayeredAnimationManager.h"

class Blinking : public SimpleLayeredAnimationManager {
public:
    enum BlinkType { FULL = 0, HALF = 1 };
    struct BlinkTypeAndTime {
        int type;
        float time;  // start on the face clock
    };

    Blinking(Trainer* trainer, const ModelData& model, LocalPose* pose);

    // "Blinks - min spacing", "Blinks - max spacing", "Blinks - full to half
    // bias"; read values are kept to 0 <= min <= max.
    void Serialize(Serializer* serializer) override;
    void Init(const String& prefix) override;
    void Update(float dt) override;
    void Clear() override;
    void Affect(LocalPose* pose) override;  // nothing

    // Blinks in [from, to): none when the window is not longer than twice the
    // minimum spacing, or when both blinks are missing.
    void FillWindow(float from, float to);
    const std::vector<BlinkTypeAndTime>& GetBlinks() const { return blinks; }

    float minSpacing = 0.25f;
    float maxSpacing = 2.0f;
    float fullToHalfBias = 0.5f;

private:
    std::vector<BlinkTypeAndTime> blinks;
};
