#pragma once
// One playing animation of a sampler: speed, weight, loop count and a local
// clock, each one runtime call. User data slots: 0 this control, 1 its
// sampler, 2 the next control, 3 its mask.
#include "engine/animation/AnimationData.h"

class AnimationSampler;
class MarrowFile;
class TrackMask;
struct marrow_control;

class AnimationControl {
public:
    // Starts at the animation's beginning at the sampler's current clock. An
    // animation without a track group for the sampler's model targets nothing
    // (logged): the control then moves no bone. So does one whose bytes the
    // sampler's file limit or the runtime's allocator cannot spare (logged).
    AnimationControl(AnimationSampler* sampler, const AnimationData& animation, TrackMask* mask,
                     AnimationControl* next);
    // Only the sampler deletes controls, after unlinking them.
    virtual ~AnimationControl();
    AnimationControl(const AnimationControl&) = delete;
    AnimationControl& operator=(const AnimationControl&) = delete;

    void SetSpeed(f32 speed);
    f32 GetSpeed() const;
    void SetWeight(f32 weight);
    f32 GetWeight() const;
    // 0 loops forever.
    void SetLoopCount(s32 count);
    s32 GetLoopCount() const;
    s32 GetLoopIndex() const;
    // The whole play; very large for endless plays.
    f32 GetDuration() const;
    f32 GetLocalDuration() const;
    void SetLocalClock(f32 seconds);
    f32 GetLocalClock() const;

    AnimationControl* GetNext() const;
    void SetNext(AnimationControl* next);
    AnimationSampler* GetSampler() const;
    TrackMask* GetMask() const;
    const AnimationData& GetAnimation() const { return animation; }
    marrow_control* GetResource() const { return control; }

private:
    AnimationData animation;
    marrow_control* control = nullptr;
    // The bytes this control holds of a file's build limit while it lives.
    MarrowFile* chargedFile = nullptr;
    u64 chargedBytes = 0;
    void** slots;
    // The slots of a control that targets nothing (the runtime made none).
    void* ownSlots[4] = {nullptr, nullptr, nullptr, nullptr};
};
