#pragma once
// One layer of the trainer's face: animations played on a sampler and pose
// of the layer's own, on the face clock (the workout time). What a layer
// plays is planned once per workout; each frame it picks from its plan by
// the clock and samples its pose, which Affect may blend into the trainer's.
//
// An animation shorter than kShortestAnimation (or whose duration is no
// number) counts as missing: each entry of a plan covers at least that long,
// so a plan grows with the workout's time, not with the data's whims. No
// layer plans more than kMaxPlanEntries entries in one workout either: what
// a workout of days would add past them is left out.
#include <cstddef>
#include <limits>
#include <vector>

#include "base/core/Object.h"
#include "engine/animation/ModelData.h"

class AnimationControl;
class AnimationData;
class AnimationSampler;
class AnimationStub;
class LocalPose;
class TrackMask;
class Trainer;

class SimpleLayeredAnimationManager : public Object {
public:
    struct MaskEntry {
        const char* bone;  // null ends a table
        float weight;
    };

    // A given pose is shared (its count raised); null makes one for the model.
    SimpleLayeredAnimationManager(Trainer* trainer, const ModelData& model, LocalPose* pose, int animationCount);
    // Stops the sampler's animations, releases the pose, deletes the sampler,
    // the mask and every stub.
    ~SimpleLayeredAnimationManager() override;
    SimpleLayeredAnimationManager(const SimpleLayeredAnimationManager&) = delete;
    SimpleLayeredAnimationManager& operator=(const SimpleLayeredAnimationManager&) = delete;

    virtual void Init(const String& prefix) = 0;
    virtual void SetClock(float t);
    virtual void Update(float dt) = 0;
    virtual void Clear() = 0;
    virtual void Affect(LocalPose* pose) = 0;

    // A new mask, default weight 0, with prefix + bone at its weight for each
    // entry; bones the skeleton lacks are skipped.
    void InitTrackMask(const MaskEntry* table, const String& prefix);

    // Three frames at 60 Hz.
    static constexpr float kShortestAnimation = 0.05f;
    static constexpr size_t kMaxPlanEntries = 32768;
    // A time setting as planning uses it: negative or no number reads as 0.
    static float UsableSeconds(float seconds) {
        return seconds >= 0.0f && seconds <= std::numeric_limits<float>::max() ? seconds : 0.0f;
    }

    const AnimationData* GetAnimation(int index) const;  // null when missing
    bool HasAnimation(int index) const { return GetAnimation(index) != nullptr; }
    float GetDuration(int index) const;  // 0 when missing
    int GetCurrentAnimation() const { return currentAnimation; }
    LocalPose* GetPose() const { return pose; }
    AnimationSampler* GetSampler() const { return sampler; }
    TrackMask* GetMask() const { return mask; }
    const ModelData& GetModelData() const { return model; }
    float GetClock() const;

protected:
    // Loads animation `index` from the trainer's face folder (load now).
    void LoadFace(int index, const String& file);
    // Stops the playing control (if any); no animation is current then.
    void StopControl();
    // Plays animation `index` (no mask) as the current control.
    void PlayControl(int index, int loops, float speed);
    // Sets the playing control's local clock as of the sampler's clock.
    void SetLocalClock(float local);

    Trainer* trainer;
    ModelData model;
    std::vector<AnimationStub*> animations;
    int animationCount;
    int currentAnimation = -1;
    LocalPose* pose;
    AnimationSampler* sampler;
    AnimationControl* control = nullptr;
    TrackMask* mask = nullptr;
};
