#pragma once
// The face's eye layer: per mood sequence a plan of looks (the eyes move to
// one of eight directions, hold, and come back), played on the face clock.
// Its pose changes the trainer's only through Affect with the eye switch on.
#include <vector>

#include "base/math/Matrix3.h"
#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"
#include "workout/trainer/SimpleLayeredAnimationManager.h"

class EyeMotion : public SimpleLayeredAnimationManager {
public:
    enum PoseOrAnim { ANIM = 0, POSE = 1 };
    enum HalfOrFull { HALF = 0, FULL = 1 };
    // The eight directions of a look, in file-name order.
    enum MotionType {
        EYES_UP = 0,
        EYES_UP_RIGHT,
        EYES_RIGHT,
        EYES_DOWN_RIGHT,
        EYES_DOWN,
        EYES_DOWN_LEFT,
        EYES_LEFT,
        EYES_UP_LEFT,
    };
    static constexpr int kDirections = 8;
    // The settings' looks between camera looks are kept at or below this.
    static constexpr int kMaxLooksBetweenCamera = 1 << 20;
    struct MotionSequence {
        MotionType direction;
        HalfOrFull size;
        float start;     // the move begins
        float duration;  // of the move animation
        float release;   // the return begins
    };
    // What each held pose does to the left eye and its lids, relative to the
    // eye's rest rotation (radians), sampled at half the pose's length. A
    // missing pose is not present and never chosen for a camera look.
    struct LookCache {
        bool present[2][kDirections] = {};
        float upperLidPitch[2][kDirections] = {};
        float lowerLidPitch[2][kDirections] = {};
        float eyeYaw[2][kDirections] = {};
        float maxUpperLidPitch = -6.2831853f;  // over the present poses
        float minLowerLidPitch = 6.2831853f;
    };

    EyeMotion(Trainer* trainer, const ModelData& model, LocalPose* pose);

    // The keys "Eye motion - ..." in their stored order.
    void Serialize(Serializer* serializer) override;
    void Init(const String& prefix) override;
    void Update(float dt) override;
    void Clear() override;
    void Affect(LocalPose* pose) override;

    static int GetAnimIdx(PoseOrAnim kind, HalfOrFull size, MotionType direction) {
        return kind * 16 + size * 8 + direction;
    }
    // The animation of that look, or null when missing.
    const AnimationData* GetData(PoseOrAnim kind, HalfOrFull size, MotionType direction) const {
        return GetAnimation(GetAnimIdx(kind, size, direction));
    }
    // The file of an animation: prefix + "face" + kind + direction + size + ".mrw".
    static String GetFileName(const String& prefix, int index);
    // Plans the looks of [start, end).
    void PlanLooks(float start, float end);
    // One look from t: the time the eyes are back, or end when none was planned.
    float AddBetween(float t, float end, HalfOrFull size);
    bool TryToLookAtCamera();
    // Gives look `index` the (size, direction) that best turns the eyes to
    // the camera, keeping its start and release; false when none fits.
    bool PrepareToLookAtCamera(int index);
    // The (size, direction) of the camera look from the eyes' world matrices,
    // the current camera and the last sampled eye rotation; false with
    // missing eye, lid or brow bones, no camera, or no fitting look.
    bool CanLookAtCamera(int& size, int& direction) const;

    // The rotation whose third column is v (in the left eye's frame) with the
    // up axis nearest Y (Z when v is parallel to Y); false when v has no length.
    static bool LookRotation(const Vector3& v, Matrix3& look);
    // Yaw and pitch (radians) of look x eyeRelative, the rotation the eye would
    // reach; false when the move is too small, too wide or beyond the lid
    // pitches (radians, before the offsets).
    bool WithinCameraBounds(const Matrix3& look, float upperLid, float lowerLid, float& yaw, float& pitch) const;
    // The look of the cache nearest yaw and pitch (first of the best scores);
    // false when no present look keeps the pitch between its lids.
    bool ChooseCameraLook(const LookCache& cache, float yaw, float pitch, int& size, int& direction) const;

    const std::vector<MotionSequence>& GetMotions() const { return motions; }
    float GetLayerWeight() const { return layerWeight; }
    int GetLooksSinceCamera() const { return looksSinceCamera; }
    bool IsCameraLookPending() const { return cameraLookPending; }
    bool IsCameraLookPrepared() const { return cameraLookPrepared; }
    const LookCache& GetLookCache() const { return lookCache; }
    void SetEyeRelative(const Matrix3& relative) { eyeRelative = relative; }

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
    // The eyes' world matrices from the trainer's model; false when missing.
    bool EyeWorldMatrices(Matrix4& left, Matrix4& right) const;
    // The look rotation toward the current camera; false without one.
    bool CameraLookRotation(Matrix3& look) const;
    void FillLookCache();

    int eyeBones[2] = {-1, -1};
    Matrix4 eyeRest[2];
    bool cameraLookPending = false;
    bool cameraLookPrepared = false;
    int looksSinceCamera = 0;
    Matrix3 eyeRelative;
    Matrix3 eyeRotation;
    int lidBones[2] = {-1, -1};
    LookCache lookCache;
    int browBones[4] = {-1, -1, -1, -1};
    Matrix4 browRest[4];
    std::vector<MotionSequence> motions;
    int currentMotion = 0;
    float layerWeight = 0.0f;
    float fadePortion = 0.3f;
    float moveDurations[2][kDirections] = {};
    float maxMoveDuration[2] = {};
};
