#pragma once
// One model instance with a clock and a list of playing animations (newest
// first). The list links live in the controls' user data slots.
#include "base/core/NonCopyable.h"
#include "engine/animation/ModelData.h"

class AnimationControl;
class AnimationData;
class LocalPose;
class TrackMask;
class WorldPose;
struct marrow_model_instance;

class AnimationSampler : public NonCopyable {
public:
    explicit AnimationSampler(const ModelData& model);
    virtual ~AnimationSampler();

    // The sampler owns the new control, which becomes the first.
    AnimationControl* PlayAnimation(const AnimationData& animation, TrackMask* mask);
    // Deletes a control of this sampler and nulls the pointer; others are left alone.
    void StopAnimation(AnimationControl*& control);
    void StopAllAnimations();

    void SampleAnimations(LocalPose& pose);
    // Local and world pose in one pass.
    void SampleAnimations(LocalPose& local, WorldPose& world);
    void BuildWorldPose(const LocalPose& local, WorldPose& world);

    const ModelData& GetModel() const { return model; }
    marrow_model_instance* GetInstance() const { return instance; }
    AnimationControl* GetFirstControl() const { return firstControl; }
    // The file whose build limit the playing controls take their bytes from
    // (ModelData::GetControlBytes), or null: set for an instance counted
    // against its file's limit.
    void CountControlsIn(MarrowFile* file) { controlsFile = file; }
    MarrowFile* GetControlsFile() const { return controlsFile; }

    f32 clock = 0.0f;

private:
    ModelData model;
    marrow_model_instance* instance;
    AnimationControl* firstControl = nullptr;
    MarrowFile* controlsFile = nullptr;
};
