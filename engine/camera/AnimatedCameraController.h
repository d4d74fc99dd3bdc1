#pragma once
// A camera following one bone of an animated skeleton (the UI's 3D panels):
// owns its sampler and poses; the animation handle keeps its file loaded.
#include "engine/animation/AnimationData.h"
#include "engine/camera/CameraController.h"

class AnimationSampler;
class LocalPose;
class ModelData;
class WorldPose;

class AnimatedCameraController : public CameraController {
public:
    // Plays the animation once from clock 0.
    AnimatedCameraController(const ModelData& model, u32 bone, const AnimationData& animation);
    ~AnimatedCameraController() override;

    // Shows the pose at the clock as it stood when the frame began, then
    // advances the clock.
    void Update(float dt) override;

private:
    AnimationSampler* sampler;
    AnimationData animation;
    u32 bone;
    LocalPose* localPose;
    WorldPose* worldPose;
};
