#pragma once
// The workout's camera shots: a camera bone of an animated skeleton, its x
// scale giving the lens's focal length (on a 24-unit film height), with an
// optional look-at point that overrides the bone's rotation. Owns its
// sampler and poses; the animation handle keeps its file loaded.
#include "engine/animation/AnimationData.h"
#include "engine/camera/CameraController.h"

class AnimationControl;
class AnimationSampler;
class LocalPose;
class ModelData;
class WorldPose;

class KVNAnimatedCameraController : public CameraController {
public:
    // Plays the animation from clock 0 (endless with loop, else once) and
    // takes the lens from the bone's pose at clock 0.
    KVNAnimatedCameraController(const ModelData& model, u32 bone, const AnimationData& animation, bool loop);
    ~KVNAnimatedCameraController() override;

    // Samples at the clock as it stood when the frame began, then advances
    // it; the scale is reset to 1 and the look-at point applied when set.
    void Update(float dt) override;

    // Back to clock 0 with a fresh control in place of the current one, at
    // the current one's speed and weight.
    void Restart();
    // Moves the camera to the pose at t at once.
    void SetClock(f32 t);
    f32 GetAnimationDuration() const;
    // The current control's speed.
    void SetSpeed(f32 speed);

    void SetLookAtPoint(const Vector3& point) { lookAtPoint = point; }
    const Vector3& GetLookAtPoint() const { return lookAtPoint; }
    // Turns the camera from its current translation towards the look-at point.
    void UpdateLookAt();

    void ApplyOffsetTranslation(const Vector3& t);
    const Vector3& GetCurrentTranslation() const { return transformation.GetTranslation(); }
    const Quaternion& GetCurrentRotation() const { return transformation.GetRotation(); }

    // Both 1 until computed at construction.
    f32 GetFocalLength() const { return focalLength; }
    f32 GetFieldOfView() const { return fieldOfView; }  // radians

    AnimationControl* GetCurrentControl() const { return currentControl; }
    AnimationSampler* GetSampler() const { return sampler; }

    // Set directly by the workout's camera logic.
    bool lookAt = false;

private:
    // A new control of the animation with the controller's loop setting.
    void Play();

    AnimationSampler* sampler;
    AnimationData animation;
    bool loop;
    u32 bone;
    LocalPose* localPose;
    WorldPose* worldPose;
    Vector3 lookAtPoint;
    f32 focalLength = 1.0f;
    f32 fieldOfView = 1.0f;
    AnimationControl* currentControl = nullptr;
};
