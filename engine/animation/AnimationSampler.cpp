/*
 * Owns a runtime model instance and the singly linked list of controls playing on it.
 * PlayAnimation adds at the head, and the stop methods unlink and delete. Sampling passes the
 * public clock to the instance and then evaluates the animations into the poses supplied by the
 * caller, so the owner has to advance the clock first.
 */
#include "engine/animation/AnimationSampler.h"

#include "animation_format/runtime/MarrowRuntime.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/WorldPose.h"

AnimationSampler::AnimationSampler(const ModelData& model_)
    : model(model_), instance(MarrowInstantiateModel(model_.GetItem())) {}

AnimationSampler::~AnimationSampler() {
    // The controls target the instance, so they go before it is freed.
    StopAllAnimations();
    MarrowFreeModelInstance(instance);
}

AnimationControl* AnimationSampler::PlayAnimation(const AnimationData& animation, TrackMask* mask) {
    // The old head is passed as the next control before the assignment replaces it, which keeps
    // the rest of the list attached.
    firstControl = new AnimationControl(this, animation, mask, firstControl);
    return firstControl;
}

void AnimationSampler::StopAnimation(AnimationControl*& control) {
    if (!control) return;
    AnimationControl* previous = nullptr;
    for (AnimationControl* c = firstControl; c; previous = c, c = c->GetNext()) {
        // Searching by address means a control of another sampler matches nothing, and neither it
        // nor the caller's pointer changes.
        if (c != control) continue;
        if (previous) {
            previous->SetNext(c->GetNext());
        } else {
            firstControl = c->GetNext();
        }
        // The link is taken out of the control before it is deleted, and the return keeps the loop
        // from reading the deleted one.
        delete c;
        control = nullptr;
        return;
    }
}

void AnimationSampler::StopAllAnimations() {
    AnimationControl* c = firstControl;
    while (c) {
        // The link is stored in the control's slots, so it must be read before the delete.
        AnimationControl* next = c->GetNext();
        delete c;
        c = next;
    }
    firstControl = nullptr;
}

void AnimationSampler::SampleAnimations(LocalPose& pose) {
    // The instance keeps its own clock, so sampling without this would use the time of an earlier
    // call.
    MarrowSetModelClock(instance, clock);
    MarrowSampleModelAnimations(instance, 0, s32(model.GetBoneCount()), pose.GetResource());
}

void AnimationSampler::SampleAnimations(LocalPose& local, WorldPose& world) {
    MarrowSetModelClock(instance, clock);
    MarrowSampleModelAnimationsAccelerated(instance, s32(model.GetBoneCount()), nullptr, local.GetResource(),
                                           world.GetResource());
}

void AnimationSampler::BuildWorldPose(const LocalPose& local, WorldPose& world) { world.Build(model, local); }
