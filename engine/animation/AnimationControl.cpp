/*
 * Starts an animation on a sampler's model instance and keeps the runtime control that plays it.
 * The constructor finds the matching track group, charges the memory to the sampler's file if one
 * is set, builds the control and then fills the user data slots. If any step is refused, the
 * object still exists with a null control, so the sampler can link and delete it like the others.
 * The remaining methods pass their values straight to the runtime or read the slots.
 */
#include "engine/animation/AnimationControl.h"

#include <cstdio>

#include "animation_format/MarrowSamplingExports.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/TrackMask.h"

namespace {

// A heap block's header and slack, for the control's block of windows.
constexpr u64 WindowBlockSlack = 64;

}  // namespace

AnimationControl::AnimationControl(AnimationSampler* sampler, const AnimationData& animation_, TrackMask* mask,
                                   AnimationControl* next)
    : animation(animation_), slots(ownSlots) {
    const marrow_animation* stored = animation.GetItem();
    s32 group = -1;
    // The index is checked against the animation's group count as well as the lookup result, since
    // it is used below to address a group. A null animation stops at the first test.
    const bool found = stored && MarrowFindTrackGroupForModel(stored, sampler->GetModel().GetName(), &group) != 0 &&
                       group >= 0 && group < stored->TrackGroupCount;
    // A null file means the control is not counted against a limit, and each charge below is
    // skipped.
    MarrowFile* file = found ? sampler->GetControlsFile() : nullptr;
    const u64 bytes = file != nullptr ? sampler->GetModel().GetControlBytes() : 0;
    // The fixed part is charged before anything is built, so a refusal here has nothing to undo.
    if (file != nullptr && !file->TakeInstanceBytes(bytes)) {
        std::fprintf(stderr, "AnimationControl: animation \"%s\" not played on model \"%s\": its control would take "
                     "the file's models over %llu bytes\n", stored->Name ? stored->Name : "",
                     sampler->GetModel().GetName(), (unsigned long long)file->GetBuildLimit());
    } else if (found) {
        marrow_controlled_animation_builder* builder = MarrowBeginControlledAnimation(0.0f, stored);
        MarrowSetTrackGroupTarget(builder, group, sampler->GetInstance());
        MarrowSetTrackGroupAccumulation(builder, group, 2);
        if (mask) MarrowSetTrackGroupModelMask(builder, group, mask->GetResource());
        control = MarrowEndControlledAnimation(builder);
        // The windows of the control's curves depend on the tracks it bound:
        // they join its charge once it is made, or it does not play.
        const s64 kept = MarrowGetControlWindowBytes(control);
        // The slack is added only when there are windows: 1000 bytes are charged as 1064, while
        // zero or a negative result charges 0.
        const u64 windows = kept > 0 ? u64(kept) + WindowBlockSlack : 0;
        if (control != nullptr && file != nullptr && !file->TakeInstanceBytes(windows)) {
            std::fprintf(stderr, "AnimationControl: animation \"%s\" not played on model \"%s\": the windows of its "
                         "curves would take the file's models over %llu bytes\n", stored->Name ? stored->Name : "",
                         sampler->GetModel().GetName(), (unsigned long long)file->GetBuildLimit());
            // Only the first charge is returned, because the one for the windows was refused.
            // Setting control to null keeps the destructor from freeing it again.
            MarrowFreeControl(control);
            control = nullptr;
            file->GiveBackInstanceBytes(bytes);
        } else if (control == nullptr) {
            std::fprintf(stderr, "AnimationControl: no room to play animation \"%s\" on model \"%s\"\n",
                         stored->Name ? stored->Name : "", sampler->GetModel().GetName());
            // The first charge was taken before the runtime failed to make a control, so it has to
            // go back.
            if (file != nullptr) file->GiveBackInstanceBytes(bytes);
        } else if (file != nullptr) {
            // Recorded only once both charges have succeeded, so the destructor returns exactly
            // what is held: 500 fixed bytes and 1064 for windows give 1564. The failure branches
            // leave chargedFile null and return their bytes themselves.
            chargedFile = file;
            chargedBytes = bytes + windows;
        }
    } else {
        std::fprintf(stderr, "AnimationControl: animation \"%s\" has no track group for model \"%s\"\n",
                     stored && stored->Name ? stored->Name : "", sampler->GetModel().GetName());
    }
    // Without a runtime array, slots stays on ownSlots, so the list links work for a control that
    // plays nothing too.
    if (void** runtimeSlots = MarrowGetControlUserDataArray(control)) slots = runtimeSlots;
    slots[0] = this;
    slots[1] = sampler;
    // The sampler passes its current first control here, which puts the new one ahead of it in the
    // list.
    slots[2] = next;
    slots[3] = mask;
    // The control joins at the sampler's present time with its local clock at zero, so the
    // animation starts from its beginning however long the sampler has run.
    MarrowSetControlClock(control, sampler->clock);
    MarrowSetControlRawLocalClock(control, 0.0f);
}

AnimationControl::~AnimationControl() {
    // The slots may belong to the runtime control, so links must be read before this object is
    // deleted. The charge goes back only after the memory is freed.
    MarrowFreeControl(control);
    if (chargedFile != nullptr) chargedFile->GiveBackInstanceBytes(chargedBytes);
}

void AnimationControl::SetSpeed(f32 speed) { MarrowSetControlSpeed(control, speed); }
f32 AnimationControl::GetSpeed() const { return MarrowGetControlSpeed(control); }
void AnimationControl::SetWeight(f32 weight) { MarrowSetControlWeight(control, weight); }
f32 AnimationControl::GetWeight() const { return MarrowGetControlWeight(control); }
void AnimationControl::SetLoopCount(s32 count) { MarrowSetControlLoopCount(control, count); }
s32 AnimationControl::GetLoopCount() const { return MarrowGetControlLoopCount(control); }
s32 AnimationControl::GetLoopIndex() const { return MarrowGetControlLoopIndex(control); }
f32 AnimationControl::GetDuration() const { return MarrowGetControlDuration(control); }
f32 AnimationControl::GetLocalDuration() const { return MarrowGetControlLocalDuration(control); }
void AnimationControl::SetLocalClock(f32 seconds) { MarrowSetControlRawLocalClock(control, seconds); }
f32 AnimationControl::GetLocalClock() const { return MarrowGetControlRawLocalClock(control); }

// The slots are untyped, so the casts here must agree with the order in which the constructor
// filled them.
AnimationControl* AnimationControl::GetNext() const { return static_cast<AnimationControl*>(slots[2]); }
void AnimationControl::SetNext(AnimationControl* next) { slots[2] = next; }
AnimationSampler* AnimationControl::GetSampler() const { return static_cast<AnimationSampler*>(slots[1]); }
TrackMask* AnimationControl::GetMask() const { return static_cast<TrackMask*>(slots[3]); }
