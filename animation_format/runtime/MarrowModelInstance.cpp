// Model instances and their controls: clocks, looping, and the weighted blend
// of every control's sampled tracks into a local pose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "animation_format/MarrowBSpline.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/MarrowTransformLanes.h"
#include "animation_format/runtime/MarrowRuntimeState.h"
#include "platform/marrow/MarrowAllocator.h"

namespace marrow {
namespace {

// Zero stands for every unusable duration: no animation, not finite, or not positive. Wrap then
// does nothing, and sampling clamps its clock to 0.
f32 LocalDurationOf(const marrow_control& C) {
    const f32 d = C.Animation ? C.Animation->Duration : 0.0f;
    return std::isfinite(d) && d > 0.0f ? d : 0.0f;
}

// A curve the samplers may read: a known format at a readable address.
bool Readable(const curve2& Curve) {
    // The order matters: the degree is asked for only once the format has passed its check.
    return CurveFormatIsInitializedCorrectly(Curve, true) && CurveGetDegree(Curve) <= MaximumBSplineDegree &&
           reinterpret_cast<std::uintptr_t>(Curve.CurveData.Object) % 4 == 0;
}

// Whole passes crossed, at most 2^30 per wrap.
s64 Passes(f64 Value) { return s64(std::min(Value, f64(1 << 30))); }

// An endless loop's index saturates at the ends of int32 rather than overflow;
// its clock still wraps by every pass crossed.
s32 SaturatedIndex(s64 Index) {
    // For example, an index at the int32 maximum stays there when three more passes are added.
    return s32(std::clamp<s64>(Index, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

// Wraps the raw local clock while passes remain (always for endless loops).
void Wrap(marrow_control& C) {
    const f32 d = LocalDurationOf(C);
    if (d <= 0.0f || !std::isfinite(C.LocalClock)) {
        return;
    }
    const s64 index = C.LoopIndex;
    if (C.LocalClock >= d) {
        // A clock equal to the duration already starts the next pass. With a duration of 2, an
        // endless loop at 5 has k = 2: the index rises by 2 and the clock becomes 1.
        s64 k = Passes(std::floor(f64(C.LocalClock) / d));
        if (C.LoopCount > 0) {
            // A counted loop stops at index LoopCount - 1 and keeps the excess on its clock. With
            // 3 loops, index 1, duration 2 and clock 5, one pass remains: the index becomes 2 and
            // the clock 3, which sampling clamps to the end of the animation.
            k = std::min(k, std::max(s64(C.LoopCount) - 1 - index, s64(0)));
        }
        C.LoopIndex = SaturatedIndex(index + k);
        C.LocalClock = f32(f64(C.LocalClock) - f64(k) * d);
    } else if (C.LocalClock < 0.0f) {
        // Rounding up brings the clock back to zero or above: with a duration of 2, -0.5 needs one
        // pass and becomes 1.5.
        s64 k = Passes(std::ceil(-f64(C.LocalClock) / d));
        if (C.LoopCount > 0) {
            // A counted loop cannot go back before index 0; there the clock stays negative and is
            // sampled as 0.
            k = std::min(k, std::max(index, s64(0)));
        }
        C.LoopIndex = SaturatedIndex(index - k);
        C.LocalClock = f32(f64(C.LocalClock) + f64(k) * d);
    }
}

// A kept window for every B-spline curve of the bound tracks, in one block
// sized here once (the windows point into it): at most three windows and
// their control buffers a bound bone. False, with no window kept, when the
// runtime's allocator refuses the block.
bool BindWindows(marrow_control& C) {
    const std::size_t count = std::size_t(C.BindingCount);
    // Dimensions, shifts, curveOf and the binding's Windows share one component order: position,
    // orientation, scale/shear. Changing it in one place means changing it in all.
    const s32 dimensions[3] = {3, 4, 9};
    const curve_kind_shift shifts[3] = {PositionCurveKindShift, OrientationCurveKindShift, ScaleShearCurveKindShift};
    auto curveOf = [](const transform_track& Track, s32 Component) -> const curve2& {
        return Component == 0 ? Track.PositionCurve : Component == 1 ? Track.OrientationCurve : Track.ScaleShearCurve;
    };
    // The first pass only measures; the second, after the allocation, hands out the space. Both
    // must apply the same tests, or the second would write beyond the block.
    u64 windows = 0;
    u64 floats = 0;
    for (std::size_t b = 0; b < count; ++b) {
        for (s32 k = 0; C.Bindings[b].HasTrack && k < 3; ++k) {
            const bound_transform_track& t = C.Bindings[b].Track;
            if (GetCurveKind(t.CurveKinds, shifts[k]) == CurveKindBSpline) {
                const s32 n = WindowControlCount(curveOf(*t.SourceTrack, k), dimensions[k]);
                windows += n > 0 ? 1 : 0;
                floats += u64(std::max(n, 0));
            }
        }
    }
    if (windows == 0) {
        return true;
    }
    // The control floats begin directly behind the last window with no padding, which is aligned
    // only while this holds.
    static_assert(sizeof(curve_window) % alignof(f32) == 0);
    // Two windows that need 12 and 16 floats take 2 × sizeof(curve_window) + 112 bytes.
    const u64 bytes = windows * sizeof(curve_window) + floats * sizeof(f32);
    C.WindowBlock = MarrowAllocateAligned(alignof(curve_window), std::size_t(bytes));
    if (!C.WindowBlock) {
        MarrowLogError(ApplicationLogMessage, "No room to keep the windows of %llu curves for a control",
                       (unsigned long long)windows);
        return false;
    }
    C.WindowBytes = s64(bytes);
    auto* store = static_cast<curve_window*>(C.WindowBlock);
    f32* controls = reinterpret_cast<f32*>(store + windows);
    std::size_t window = 0;
    std::size_t at = 0;
    for (std::size_t b = 0; b < count; ++b) {
        for (s32 k = 0; C.Bindings[b].HasTrack && k < 3; ++k) {
            const bound_transform_track& t = C.Bindings[b].Track;
            if (GetCurveKind(t.CurveKinds, shifts[k]) != CurveKindBSpline) {
                continue;
            }
            const s32 n = WindowControlCount(curveOf(*t.SourceTrack, k), dimensions[k]);
            if (n > 0) {
                // The block is raw memory, so each window is constructed in place. The control's
                // destructor frees the block without running window destructors.
                new (&store[window]) curve_window{};
                InitCurveWindow(&store[window], controls + at);
                // Curves that get no window keep the null pointer set when the binding was made.
                C.Bindings[b].Windows[std::size_t(k)] = &store[window];
                ++window;
                at += std::size_t(n);
            }
        }
    }
    std::fill(controls, controls + at, 0.0f);
    return true;
}

// Each bone takes the first track of its name. The tracks are sorted by name
// once (then by index, so the first of a name comes first) and each bone's
// name is found by bisection: a control costs its bones and tracks times a
// logarithm, not their product. False when the runtime's allocator refuses
// the bindings or their windows (the caller frees the control).
bool BindTracks(marrow_control& C, const marrow_model& Model) {
    const skeleton& bones = *Model.Skeleton;
    const s32 count = bones.Bones ? std::max(bones.BoneCount, 0) : 0;
    if (count > 0) {
        C.Bindings = static_cast<control_bone_binding*>(
            MarrowAllocateAligned(alignof(control_bone_binding), std::size_t(count) * sizeof(control_bone_binding)));
        if (!C.Bindings) {
            MarrowLogError(ApplicationLogMessage, "No room to bind a control to %d bones", count);
            return false;
        }
        for (s32 b = 0; b < count; ++b) {
            // Every binding starts without a track, which is how a bone that finds none below is
            // left to the rest pose.
            new (&C.Bindings[b]) control_bone_binding{bound_transform_track{}, {nullptr, nullptr, nullptr}, false};
        }
        // Set only once all the bindings are constructed, since this count is what sampling and
        // BindWindows trust.
        C.BindingCount = count;
    }
    const s32 trackCount = C.Group->TransformTracks ? std::max(C.Group->TransformTrackCount, 0) : 0;
    const transform_track* tracks = C.Group->TransformTracks;
    auto* order = trackCount > 0 ? static_cast<s32*>(MarrowAllocateAligned(alignof(s32), std::size_t(trackCount) * sizeof(s32)))
                                 : nullptr;
    // Unlike refused bindings, this does not fail the control: its bindings are valid but empty,
    // so it lists and runs normally and contributes to no bone.
    if (trackCount > 0 && !order) {
        MarrowLogError(ApplicationLogMessage, "No room to bind %d tracks by name; bones left at rest", trackCount);
        return true;
    }
    s32 named = 0;
    for (s32 t = 0; t < trackCount; ++t) {
        // Nameless tracks are left out because the sort and the search pass the name to strcmp.
        if (tracks[t].Name) {
            order[named++] = t;
        }
    }
    // std::sort is not stable, so the index must break ties. Tracks Hip, Arm, Hip give the order
    // 1, 0, 2, and a search for Hip then finds track 0.
    std::sort(order, order + named, [tracks](s32 A, s32 B) {
        const int byName = std::strcmp(tracks[A].Name, tracks[B].Name);
        return byName != 0 ? byName < 0 : A < B;
    });
    for (s32 b = 0; b < count; ++b) {
        const char* name = bones.Bones[b].Name;
        if (!name) {
            continue;
        }
        const s32* at = std::lower_bound(order, order + named, name, [tracks](s32 T, const char* Key) {
            return std::strcmp(tracks[T].Name, Key) < 0;
        });
        // The bisection returns the first name not less than the key, which may be a different
        // name or the end of the list.
        if (at == order + named || std::strcmp(tracks[*at].Name, name) != 0) {
            continue;
        }
        const transform_track& track = tracks[*at];
        // One unreadable curve rules out the whole track, and a later track of the same name is
        // not tried in its place.
        if (Readable(track.PositionCurve) && Readable(track.OrientationCurve) && Readable(track.ScaleShearCurve)) {
            BindTransformTrack(track, &C.Bindings[b].Track);
            C.Bindings[b].HasTrack = true;
        } else {
            MarrowLogWarning(ApplicationLogMessage, "Track '%s' has a curve of unknown format; bone left at rest",
                             name);
        }
    }
    MarrowDeallocate(order);
    // Must come last: the windows are sized from the curve kinds and source tracks that the loop
    // above has bound.
    return BindWindows(C);
}

// The weighted sum of a bone's contributions, in transform lanes.
struct blend_sum {
    f32 Weight = 0.0f;
    u32 Flags = 0;
    transform_lanes Sum = {};

    // Opposite quaternions describe the same rotation but would cancel in a sum, so one that
    // points away from the sum so far is added negated. The first meets a zero sum, whose dot
    // product is not negative, and goes in as it is.
    void Add(const transform& T, f32 W) {
        const transform_lanes t = LoadTransformLanes(T);
        Weight += W;
        // A component counts as present in the blend when at least one contribution has it.
        Flags |= T.Flags;
        // One hemisphere: the first contribution sets it.
        const f32 w = Dot4InOrder(Sum.Orientation, t.Orientation) < 0.0f ? -W : W;
        const vector4 all = Splat4(W);
        Sum.Position += all * t.Position;
        Sum.Orientation += Splat4(w) * t.Orientation;
        Sum.ScaleShear[0] += all * t.ScaleShear[0];
        Sum.ScaleShear[1] += all * t.ScaleShear[1];
        // The ninth scale/shear element has no place in the two four-lane registers and is summed
        // as a scalar.
        Sum.ScaleShear8 += W * t.ScaleShear8;
    }

    // Positions and scale/shear divided by the weight, the orientation by its length.
    void Result(transform* Out) const {
        if (Weight <= 0.0f) {
            *Out = IdentityTransform();
            return;
        }
        Out->Flags = Flags;
        // Positions 2 at weight 1 and 6 at weight 3 sum to 20, which over the total weight of 4
        // gives 5.
        const f32 inverse = 1.0f / Weight;
        const vector4 inverses = Splat4(inverse);
        // A sum of differing unit quaternions is shorter than its weight, so dividing by the
        // weight would not give a unit rotation. If contributions cancel to length zero, the
        // identity rotation is used.
        const f32 length = std::sqrt(Dot4InOrder(Sum.Orientation, Sum.Orientation));
        transform_lanes out;
        out.Position = Sum.Position * inverses;
        out.Orientation = length > 0.0f ? Sum.Orientation / Splat4(length) : vector4{0.0f, 0.0f, 0.0f, 1.0f};
        out.ScaleShear[0] = Sum.ScaleShear[0] * inverses;
        out.ScaleShear[1] = Sum.ScaleShear[1] * inverses;
        out.ScaleShear8 = Sum.ScaleShear8 * inverse;
        StoreTransformLanes(*Out, out);
    }
};

}  // namespace
}  // namespace marrow

using namespace marrow;

marrow_model_instance* MarrowInstantiateModel(const marrow_model* Model) {
    if (!Model || !Model->Skeleton) {
        MarrowLogError(ApplicationLogMessage, "MarrowInstantiateModel: a model with a skeleton is needed");
        return nullptr;
    }
    auto* instance = new (std::nothrow) marrow_model_instance;
    if (!instance) {
        return nullptr;
    }
    // The instance only borrows the model, which must outlive it; freeing the instance leaves the
    // model alone.
    instance->Model = Model;
    instance->BoneCount = Model->Skeleton->Bones ? std::max(Model->Skeleton->BoneCount, 0) : 0;
    return instance;
}

void MarrowFreeModelInstance(marrow_model_instance* Instance) {
    if (!Instance) {
        return;
    }
    // Controls are not owned by the instance and may outlive it. Clearing the link keeps
    // MarrowFreeControl from reaching into the deleted list.
    for (marrow_control* control : Instance->Controls) {
        control->Instance = nullptr;
    }
    delete Instance;
}

const marrow_model* MarrowGetSourceModel(const marrow_model_instance* Instance) {
    return Instance ? Instance->Model : nullptr;
}

void MarrowSetModelClock(marrow_model_instance* Instance, f32 Seconds) {
    if (!Instance) {
        return;
    }
    for (marrow_control* c : Instance->Controls) {
        // Seconds is an absolute time, measured against each control's own last clock. From 10 to
        // 10.5 at speed 2 the local clock moves by 1; repeating the same time moves nothing, and
        // an earlier time plays backwards.
        const f32 elapsed = Seconds - c->Clock;
        c->Clock = Seconds;
        c->LocalClock += elapsed * c->Speed;
        Wrap(*c);
    }
}

void MarrowSampleModelAnimations(marrow_model_instance* Instance, s32 FirstBone, s32 BoneCount,
                                 marrow_local_pose* Result) {
    if (!Instance || !Result || FirstBone < 0 || BoneCount <= 0) {
        return;
    }
    const skeleton& bones = *Instance->Model->Skeleton;
    // The sum is formed in 64 bits so that a large BoneCount meaning "all the rest" cannot
    // overflow before it is cut to the instance and the pose.
    const s32 end = s32(std::min<s64>({s64(FirstBone) + BoneCount, Instance->BoneCount, s64(Result->BoneCount)}));
    // Each playing control's context once per sample: the first 32 on the
    // stack, the rest in a list from the runtime's allocator. Where it refuses
    // the list, the rest are made again per bone: the same pose, slower.
    struct active {
        marrow_control* Control;
        sample_context Context;
    };
    auto prepare = [](marrow_control* c, active* a) {
        // Written as a negated comparison so that a NaN weight also counts as not playing.
        if (!(c->Weight > MarrowBlendWeightEpsilon) || !c->Group) {
            return false;
        }
        *a = active{c, {}};
        const f32 d = LocalDurationOf(*c);
        // Only this copy is clamped; the control keeps its raw clock, which a counted loop may
        // leave outside the animation. The finiteness test comes first because clamping NaN would
        // return NaN.
        a->Context.LocalClock = std::isfinite(c->LocalClock) ? std::clamp(c->LocalClock, 0.0f, d) : 0.0f;
        a->Context.LocalDuration = d;
        // A looping control's curves run on across the seam into their own start and end.
        const bool loops = c->LoopCount != 1;
        // Only a count of exactly 1 plays without a seam; 0 is endless and also wraps.
        a->Context.WrapsAtStart = loops;
        a->Context.WrapsAtEnd = loops;
        SetContextFrameIndex(&a->Context, a->Context.LocalClock, d, c->Animation->TimeStep);
        return true;
    };
    constexpr s32 OnStack = 32;
    active actives[OnStack];
    marrow::runtime_vector<active> more;
    bool remake = false;
    s32 activeCount = 0;
    for (marrow_control* c : Instance->Controls) {
        active a{};
        if (!prepare(c, &a)) {
            continue;
        }
        if (activeCount < OnStack) {
            actives[activeCount++] = a;
        } else if (!remake) {
            try {
                more.push_back(a);
            } catch (const std::bad_alloc&) {
                remake = true;
                // Emptied because the per-bone loop now remakes every control past the first 32;
                // entries left here would be added twice. The swap also gives the memory back,
                // which clear() need not do.
                marrow::runtime_vector<active>().swap(more);
            }
        }
    }
    for (s32 b = FirstBone; b < end; ++b) {
        blend_sum sum;
        auto contribute = [&](const active& a) {
            marrow_control& c = *a.Control;
            if (b >= c.BindingCount || !c.Bindings[b].HasTrack) {
                return;
            }
            f32 w = c.Weight;
            if (c.Mask) {
                w *= MarrowGetTrackMaskBoneWeight(c.Mask, b);
            }
            // Tested again because the mask may have brought a playing control down to nothing on
            // this bone.
            if (!(w > MarrowBlendWeightEpsilon)) {
                return;
            }
            const bound_transform_track& binding = c.Bindings[b].Track;
            // Every component is written; only the flags start empty.
            transform t;
            t.Flags = 0;
            SampleTrackUUULocalWindowed(a.Context, *binding.SourceTrack, binding, c.Bindings[b].Windows.data(), &t);
            // Bone 0 keeps its sampled scale/shear but contributes no movement or rotation. Its
            // weight still counts, so the identity is blended in and the rest pose does not fill
            // the gap.
            if (c.AccumulationMode == 2 && b == 0) {
                t.Position[0] = t.Position[1] = t.Position[2] = 0.0f;
                t.Orientation[0] = t.Orientation[1] = t.Orientation[2] = 0.0f;
                t.Orientation[3] = 1.0f;
            }
            sum.Add(t, w);
        };
        // The stack entries, then the rest, follow the order of the instance's list. That order
        // sets the hemisphere and the rounding of the sum, so the remade path below keeps it too.
        for (s32 i = 0; i < activeCount; ++i) {
            contribute(actives[i]);
        }
        for (const active& a : more) {
            contribute(a);
        }
        if (remake) {
            s32 playing = 0;
            for (marrow_control* c : Instance->Controls) {
                active a{};
                // Counts playing controls, not listed ones, to match how the stack array was
                // filled: the 33rd playing control is the first added here.
                if (prepare(c, &a) && ++playing > OnStack) {
                    contribute(a);
                }
            }
        }
        // The rest pose makes up the missing weight, so a control at a quarter of the threshold
        // shows one part animation to three parts rest. With no contribution the bone is at rest.
        if (sum.Weight < MarrowPoseFillThreshold) {
            sum.Add(CompleteTransform(bones.Bones[b].Transform), MarrowPoseFillThreshold - sum.Weight);
        }
        sum.Result(&Result->Transforms[b]);
    }
}

void MarrowSampleModelAnimationsAccelerated(marrow_model_instance* Instance, s32 BoneCount, const f32* Offset4x4,
                                            marrow_local_pose* Local, marrow_world_pose* World) {
    if (!Instance) {
        return;
    }
    // The local pose must be filled first, since the world pose is built from it.
    MarrowSampleModelAnimations(Instance, 0, BoneCount, Local);
    MarrowBuildWorldPose(Instance->Model->Skeleton, 0, BoneCount, Local, Offset4x4, World);
}

// The builder returned here must go to MarrowEndControlledAnimation, which is what deletes it.
marrow_controlled_animation_builder* MarrowBeginControlledAnimation(f32 StartTime, const marrow_animation* Animation) {
    if (!Animation) {
        MarrowLogError(ApplicationLogMessage, "MarrowBeginControlledAnimation: the animation is null");
        return nullptr;
    }
    auto* builder = new (std::nothrow) marrow_controlled_animation_builder;
    if (builder) {
        builder->StartTime = StartTime;
        builder->Animation = Animation;
    }
    return builder;
}

namespace {
// Reads B->Animation unchecked, which holds because a builder is only made for an animation that
// is not null.
bool GroupInRange(const marrow_controlled_animation_builder* B, s32 Group) {
    return B && Group >= 0 && Group < B->Animation->TrackGroupCount && B->Animation->TrackGroups &&
           B->Animation->TrackGroups[Group];
}
}  // namespace

void MarrowSetTrackGroupTarget(marrow_controlled_animation_builder* Builder, s32 TrackGroup,
                               marrow_model_instance* Instance) {
    if (!GroupInRange(Builder, TrackGroup)) {
        MarrowLogError(ApplicationLogMessage, "MarrowSetTrackGroupTarget: track group %d is out of range", TrackGroup);
        return;
    }
    // A builder holds one target; a later call replaces it but keeps the mode and mask already
    // set.
    Builder->Group = TrackGroup;
    Builder->Instance = Instance;
}

void MarrowSetTrackGroupAccumulation(marrow_controlled_animation_builder* Builder, s32 TrackGroup, s32 Mode) {
    // The target must be set first: a mode for any other group is silently dropped, and the mask
    // follows the same rule.
    if (GroupInRange(Builder, TrackGroup) && TrackGroup == Builder->Group) {
        Builder->AccumulationMode = Mode;
    }
}

void MarrowSetTrackGroupModelMask(marrow_controlled_animation_builder* Builder, s32 TrackGroup,
                                  const marrow_track_mask* Mask) {
    if (GroupInRange(Builder, TrackGroup) && TrackGroup == Builder->Group) {
        Builder->Mask = Mask;
    }
}

// Consumes the builder on every path, even when it returns null, so it must not be used or ended
// again.
marrow_control* MarrowEndControlledAnimation(marrow_controlled_animation_builder* Builder) {
    if (!Builder) {
        return nullptr;
    }
    marrow_control* control = nullptr;
    if (Builder->Instance && Builder->Group >= 0) {
        control = new (std::nothrow) marrow_control;
    } else {
        MarrowLogError(ApplicationLogMessage, "MarrowEndControlledAnimation: no track group targets an instance");
    }
    if (control) {
        control->Animation = Builder->Animation;
        control->Instance = Builder->Instance;
        control->Group = Builder->Animation->TrackGroups[Builder->Group];
        control->AccumulationMode = Builder->AccumulationMode;
        control->Mask = Builder->Mask;
        // The first MarrowSetModelClock measures from here, so a control started at 5 and set to
        // 5.5 has advanced by half a second times its speed.
        control->Clock = Builder->StartTime;
        bool listed = false;
        // Needs the group assigned above, and is listed only after it succeeds, so that the
        // instance never holds a half-bound control.
        if (BindTracks(*control, *Builder->Instance->Model)) {
            try {
                Builder->Instance->Controls.push_back(control);
                listed = true;
            } catch (const std::bad_alloc&) {
                MarrowLogError(ApplicationLogMessage, "No room to list a control on its instance");
            }
        }
        if (!listed) {
            // Covers both a failed bind and a failed listing. The control is on no list yet, and
            // its destructor frees whatever was bound.
            delete control;
            control = nullptr;
        }
    }
    delete Builder;
    return control;
}

marrow_control::~marrow_control() {
    // The bindings hold pointers into the window block, so the two blocks are released together
    // and neither may outlive the control.
    MarrowDeallocate(WindowBlock);
    MarrowDeallocate(Bindings);
}

s64 MarrowGetControlBytesPerBone(void) { return s64(sizeof(control_bone_binding)); }

s64 MarrowGetControlWindowBytes(const marrow_control* Control) { return Control ? Control->WindowBytes : 0; }

void MarrowFreeControl(marrow_control* Control) {
    if (!Control) {
        return;
    }
    // Unlisted before it is deleted, or the next clock or sampling call on the instance would
    // reach freed memory. The link is null when the instance was freed first.
    if (Control->Instance) {
        auto& list = Control->Instance->Controls;
        list.erase(std::remove(list.begin(), list.end(), Control), list.end());
    }
    delete Control;
}

void** MarrowGetControlUserDataArray(marrow_control* Control) { return Control ? Control->UserData : nullptr; }
void MarrowSetControlClock(marrow_control* Control, f32 Seconds) {
    if (Control) {
        // Moves only the reference time; the local clock stays. Setting it to the current time
        // lets a control resume after a pause without jumping ahead.
        Control->Clock = Seconds;
    }
}
f32 MarrowGetControlClock(const marrow_control* Control) { return Control ? Control->Clock : 0.0f; }
void MarrowSetControlSpeed(marrow_control* Control, f32 Speed) {
    if (Control) {
        Control->Speed = Speed;
    }
}
f32 MarrowGetControlSpeed(const marrow_control* Control) { return Control ? Control->Speed : 0.0f; }
void MarrowSetControlWeight(marrow_control* Control, f32 Weight) {
    if (Control) {
        Control->Weight = Weight;
    }
}
f32 MarrowGetControlWeight(const marrow_control* Control) { return Control ? Control->Weight : 0.0f; }
void MarrowSetControlLoopCount(marrow_control* Control, s32 LoopCount) {
    if (Control) {
        // Negative counts become 0, the endless loop. Wrapping at once matters when the limit
        // rises: with duration 2 and clock 5, going from 1 to 0 moves the index on by 2 and the
        // clock to 1.
        Control->LoopCount = std::max(LoopCount, 0);
        Wrap(*Control);
    }
}
s32 MarrowGetControlLoopCount(const marrow_control* Control) { return Control ? Control->LoopCount : 0; }
s32 MarrowGetControlLoopIndex(const marrow_control* Control) { return Control ? Control->LoopIndex : 0; }
f32 MarrowGetControlDuration(const marrow_control* Control) {
    if (!Control) {
        return 0.0f;
    }
    // An endless or stopped control has no finite end, and this test also keeps a zero speed out
    // of the division below.
    if (Control->LoopCount == 0 || Control->Speed == 0.0f) {
        return MarrowVeryLargeDuration;
    }
    // Three loops of 2 seconds at speed -0.5 last 12 seconds; the direction does not matter.
    return f32(Control->LoopCount) * LocalDurationOf(*Control) / std::fabs(Control->Speed);
}
f32 MarrowGetControlLocalDuration(const marrow_control* Control) { return Control ? LocalDurationOf(*Control) : 0.0f; }
void MarrowSetControlRawLocalClock(marrow_control* Control, f32 Seconds) {
    if (Control) {
        // Stored as given, without touching the loop index. It is wrapped at the next
        // MarrowSetModelClock or MarrowSetControlLoopCount, and sampling before then clamps it.
        Control->LocalClock = Seconds;
    }
}
f32 MarrowGetControlRawLocalClock(const marrow_control* Control) { return Control ? Control->LocalClock : 0.0f; }
