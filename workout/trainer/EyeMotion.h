#pragma once
// The face's eye layer: per mood sequence a plan of looks (the eyes move to
// one of eight directions, hold, and come back), played on the face clock.
// Its pose changes the trainer's only through Affect with the eye switch on.
#include <vector>

#include "workout/trainer/SimpleLayeredAnimationManager.h"

class EyeMotion : public SimpleLayeredAnimationManager {
public:
    enum PoseOrAnim { ANIM = 0, POSE = 1 };
    enum HalfOrFull { HALF = 0, FULL = 1 };
    static constexpr int kDirections = 8;
    struct MotionSequence {
        int direction;
        int size;
        float start;     // the move begins
        float duration;  // of the move animation
        float release;   // the return begins
    };

    EyeMotion(Trainer* trainer, const ModelData& model, LocalPose* pose);

    // The keys "Eye motion - ..." in their stored order.
    void Serialize(Serializer* serializer) override;
    void Init(const String& prefix) override;
    void Update(float dt) override;
    void Clear() override;
    void Affect(LocalPose* pose) override;

    static int GetAnimIdx(int kind, int size, int direction) { return kind * 16 + size * 8 + direction; }
    // The file of an animation: prefix + "face" + kind + direction + size + ".mrw".
    static String GetFileName(const String& prefix, int index);
    // Plans the looks of [start, end).
    void PlanLooks(float start, float end);
    // One look from t: the time the eyes are back, or end when none was planned.
    float AddBetween(float t, float end, int size);
    bool TryToLookAtCamera();

    const std::vector<MotionSequence>& GetMotions() const { return motions; }
    float GetLayerWeight() const { return layerWeight; }
    int GetLooksSinceCamera() const { return looksSinceCamera; }

    float minHoldHalf = 0.5f;
    float minHoldFull = 1.0f;
    float maxHoldHalf = 3.0f;
    float maxHoldFull = 5.0f;
    float minTimeBetweenLooks = 0.1f;
    float maxTimeBetweenLooks = 0.2f;
    float fullToHalfBias = 0.5f;
    bool lookAtCamera = true;
    int minLooksBetweenCamera = 1;
    int maxLooksBetweenCamera = 1;
    float minCameraPitch = 5.0f;
    float minCameraYaw = 5.0f;
    float maxCameraYaw = 25.0f;
    float maxCameraDistance = 2000.0f;
    float upperLidOffset = 5.0f;
    float lowerLidOffset = -5.0f;

private:
    bool cameraLookPending = false;
    bool cameraLookPrepared = false;
    int looksSinceCamera = 0;
    std::vector<MotionSequence> motions;
    int currentMotion = 0;
    float layerWeight = 0.0f;
    float fadePortion = 0.3f;
    float moveDurations[2][kDirections] = {};
    float maxMoveDuration[2] = {};
};
