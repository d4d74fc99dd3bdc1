/*
 * Plays one skeletal animation and copies a single bone's matrix into the camera. Each Update
 * samples into the two poses, reads the bone, and may then replace its rotation with one facing
 * the look-at point. The lens is read once, in the constructor, so later changes of the bone's
 * scale do not alter it.
 */
#include "engine/camera/KVNAnimatedCameraController.h"

#include <cmath>

#include "base/math/Matrix4.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/ModelData.h"
#include "engine/animation/WorldPose.h"

namespace {

// The film height the focal length is measured against.
constexpr f32 kFilmHeight = 24.0f;

}  // namespace

KVNAnimatedCameraController::KVNAnimatedCameraController(const ModelData& model, u32 bone,
                                                         const AnimationData& animation, bool loop)
    : sampler(nullptr),
      animation(animation),
      loop(loop),
      bone(bone),
      localPose(new LocalPose(model.GetBoneCount())),
      worldPose(new WorldPose(model.GetBoneCount())) {
    // Play needs the sampler, and the bone can only be read once sampling has filled the poses.
    sampler = new AnimationSampler(model);
    Play();
    sampler->SampleAnimations(*localPose, *worldPose);
    Matrix4 matrix;
    worldPose->GetBoneMatrix(bone, matrix);
    const Transformation lens(matrix);
    focalLength = lens.GetScale().x;
    // A focal length of 12 gives 2 * atan(24 / 24), about 1.57 radians or 90 degrees.
    fieldOfView = 2.0f * std::atan(kFilmHeight / (2.0f * focalLength));
}

KVNAnimatedCameraController::~KVNAnimatedCameraController() {
    delete sampler;
    localPose->RemoveReference();
    worldPose->RemoveReference();
}

void KVNAnimatedCameraController::Play() {
    currentControl = sampler->PlayAnimation(animation, nullptr);
    currentControl->SetLoopCount(loop ? 0 : 1);
}

void KVNAnimatedCameraController::Update(float dt) {
    sampler->SampleAnimations(*localPose, *worldPose);
    sampler->clock += dt;
    Matrix4 matrix;
    worldPose->GetBoneMatrix(bone, matrix);
    transformation.SetMatrix(matrix);
    // The bone's scale carries lens data, so it must not stretch the camera's transform.
    transformation.SetScale(Vector3(1.0f, 1.0f, 1.0f));
    if (lookAt) {
        UpdateLookAt();
    }
}

// The earlier control is stopped: left playing, it would blend in at full
// weight and pull the camera away from the restarted shot. Its speed (the
// shot's tempo) and weight carry over to the new control.
void KVNAnimatedCameraController::Restart() {
    sampler->clock = 0.0f;
    // Read before the stop and before Play, which replaces the control these values come from.
    const f32 speed = currentControl != nullptr ? currentControl->GetSpeed() : 1.0f;
    const f32 weight = currentControl != nullptr ? currentControl->GetWeight() : 1.0f;
    sampler->StopAnimation(currentControl);
    Play();
    currentControl->SetSpeed(speed);
    currentControl->SetWeight(weight);
}

void KVNAnimatedCameraController::SetClock(f32 t) {
    sampler->clock = t;
    // A step of 0 samples at t and leaves the clock there.
    Update(0.0f);
}

f32 KVNAnimatedCameraController::GetAnimationDuration() const { return animation.GetDuration(); }

void KVNAnimatedCameraController::SetSpeed(f32 speed) {
    if (currentControl != nullptr) {
        currentControl->SetSpeed(speed);
    }
}

void KVNAnimatedCameraController::UpdateLookAt() {
    transformation.SetRotation(LookRotation(transformation.GetTranslation(), lookAtPoint));
}

// Replaces the translation and keeps the rotation; the next Update overwrites it with the bone's.
void KVNAnimatedCameraController::ApplyOffsetTranslation(const Vector3& t) { transformation.SetTranslation(t); }
