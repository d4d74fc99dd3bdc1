/*
 * Drives a camera from one bone of a played animation. Each update samples into the local and
 * world poses, then takes the bone's world matrix as the camera's transformation; a bone outside
 * the pose gives identity.
 */
#include "engine/camera/AnimatedCameraController.h"

#include "base/math/Matrix4.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/ModelData.h"
#include "engine/animation/WorldPose.h"

AnimatedCameraController::AnimatedCameraController(const ModelData& model, u32 bone, const AnimationData& animation)
    : sampler(new AnimationSampler(model)),
      animation(animation),
      bone(bone),
      localPose(new LocalPose(model.GetBoneCount())),
      worldPose(new WorldPose(model.GetBoneCount())) {
    sampler->PlayAnimation(animation, nullptr);
}

AnimatedCameraController::~AnimatedCameraController() {
    delete sampler;
    localPose->RemoveReference();
    worldPose->RemoveReference();
}

void AnimatedCameraController::Update(float dt) {
    sampler->SampleAnimations(*localPose, *worldPose);
    // Advanced after sampling: with a dt of 0.1, the first two updates show clock 0 and 0.1.
    sampler->clock += dt;
    Matrix4 matrix;
    worldPose->GetBoneMatrix(bone, matrix);
    transformation.SetMatrix(matrix);
}
