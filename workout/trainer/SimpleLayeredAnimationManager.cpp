/*
 * Gives a face layer its shared machinery: slots of animation stubs, a sampler whose clock is the
 * layer's clock, a pose, a bone mask and one current control. A subclass loads its slots, asks
 * GetAnimation or GetDuration what is usable while planning, then starts a control and places it
 * with SetLocalClock before sampling. control and currentAnimation describe the same playing
 * animation and have to change together.
 */
#include "workout/trainer/SimpleLayeredAnimationManager.h"

#include <cmath>

#include "animation_format/runtime/MarrowRuntime.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/TrackMask.h"
#include "workout/running/AnimationStub.h"
#include "workout/trainer/Trainer.h"

SimpleLayeredAnimationManager::SimpleLayeredAnimationManager(Trainer* owner, const ModelData& modelData,
                                                             LocalPose* sharedPose, int count)
    : trainer(owner),
      model(modelData),
      animations(size_t(count > 0 ? count : 0), nullptr),
      animationCount(count > 0 ? count : 0),
      pose(sharedPose != nullptr ? sharedPose : new LocalPose(modelData.GetBoneCount())),
      sampler(new AnimationSampler(modelData)) {
    // The destructor drops one reference in either case, so a shared pose needs one of its own
    // here.
    if (sharedPose != nullptr) sharedPose->AddReference();
}

SimpleLayeredAnimationManager::~SimpleLayeredAnimationManager() {
    // Playing controls use the stubs' animation data, so they stop before the sampler and the
    // stubs are deleted.
    sampler->StopAllAnimations();
    control = nullptr;
    pose->RemoveReference();
    delete sampler;
    delete mask;
    for (AnimationStub* stub : animations) delete stub;
}

void SimpleLayeredAnimationManager::SetClock(float t) { sampler->clock = t; }

float SimpleLayeredAnimationManager::GetClock() const { return sampler->clock; }

void SimpleLayeredAnimationManager::InitTrackMask(const MaskEntry* table, const String& prefix) {
    // Replaces an earlier mask, so pointers from GetMask do not outlast this call.
    delete mask;
    mask = new TrackMask(0.0f, model.GetBoneCount());
    for (const MaskEntry* e = table; e != nullptr && e->bone != nullptr; ++e) {
        const s32 bone = model.FindBoneIndex((prefix + String(e->bone)).c_str());
        if (bone >= 0) mask->SetBoneWeight(u32(bone), e->weight);
    }
}

// The stub is looked at on each call, so a slot counts as missing for as long as its stub has no
// data. An infinite duration would pass the length test, hence the separate check for finite.
const AnimationData* SimpleLayeredAnimationManager::GetAnimation(int index) const {
    if (index < 0 || index >= animationCount || animations[size_t(index)] == nullptr) return nullptr;
    const AnimationData* data = animations[size_t(index)]->animationData;
    if (data == nullptr) return nullptr;
    const float duration = data->GetDuration();
    return std::isfinite(duration) && duration >= kShortestAnimation ? data : nullptr;
}

float SimpleLayeredAnimationManager::GetDuration(int index) const {
    const AnimationData* data = GetAnimation(index);
    return data != nullptr ? data->GetDuration() : 0.0f;
}

// Deletes the slot's former stub, so nothing may be playing from it. Without a trainer the slot
// keeps an empty stub and reads as missing.
void SimpleLayeredAnimationManager::LoadFace(int index, const String& file) {
    if (index < 0 || index >= animationCount) return;
    delete animations[size_t(index)];
    auto* stub = new AnimationStub;
    animations[size_t(index)] = stub;
    if (trainer != nullptr) trainer->LoadFaceAnimation(file, stub, true);
}

void SimpleLayeredAnimationManager::StopControl() {
    if (control != nullptr) sampler->StopAnimation(control);
    control = nullptr;
    currentAnimation = -1;
}

// Stops first, so a missing animation leaves the layer with nothing playing and currentAnimation
// at -1.
void SimpleLayeredAnimationManager::PlayControl(int index, int loops, float speed) {
    StopControl();
    const AnimationData* data = GetAnimation(index);
    if (data == nullptr) return;
    control = sampler->PlayAnimation(*data, nullptr);
    control->SetLoopCount(loops);
    control->SetSpeed(speed);
    control->SetWeight(1.0f);
    currentAnimation = index;
}

// Needs the sampler's clock already set for the frame, since the control is tied to that time.
void SimpleLayeredAnimationManager::SetLocalClock(float local) {
    if (control == nullptr) return;
    control->SetLocalClock(local);
    // From now on: the next sample adds only the time after this clock.
    MarrowSetControlClock(control->GetResource(), sampler->clock);
}
