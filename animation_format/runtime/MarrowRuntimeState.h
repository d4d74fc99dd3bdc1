#pragma once
// The runtime's own records behind the opaque handles of MarrowRuntime.h.
#include <array>
#include <vector>

#include "animation_format/MarrowBoundTransformTrack.h"
#include "animation_format/MarrowRuntimeAllocator.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/runtime/MarrowRuntime.h"

namespace marrow {

// Arrays handed out by pointer that the runtime must bound later (binding
// indices, pose composites) carry their length in a header just before them.
struct counted_array_header {
    s32 Count;
    u32 Tag;
    u32 Padding[2];
};
constexpr u32 CountedArrayTag = 0x4D525243;  // "MRRC"
// Length of an array made by NewCountedArray; 0 for any other pointer's header tag.
s32 CountedArrayLength(const void* Array);
void* NewCountedArray(s32 Count, std::size_t ItemSize);
void FreeCountedArray(void* Array);

// A transform with the identity in every part its flags leave out.
transform CompleteTransform(const transform& Transform);
transform IdentityTransform();

// What a control binds to one bone: its track, or none, and the kept windows
// of that track's B-spline curves (position, orientation, scale/shear; null
// for other curves).
struct control_bone_binding {
    bound_transform_track Track;
    std::array<curve_window*, 3> Windows;
    bool HasTrack;
};

}  // namespace marrow

struct marrow_control {
    const marrow_animation* Animation = nullptr;
    marrow_model_instance* Instance = nullptr;
    const marrow::track_group* Group = nullptr;
    s32 AccumulationMode = 0;
    const marrow_track_mask* Mask = nullptr;
    // BindingCount bindings, one per bone of the instance's skeleton, in one
    // block from the runtime's allocator (freed with the control). Their
    // windows point into WindowBlock: WindowBytes from the runtime's
    // allocator, sized once when bound, the windows first and their control
    // buffers after them (freed with the control).
    marrow::control_bone_binding* Bindings = nullptr;
    s32 BindingCount = 0;
    void* WindowBlock = nullptr;
    s64 WindowBytes = 0;
    f32 Clock = 0.0f;
    f32 LocalClock = 0.0f;
    f32 Speed = 1.0f;
    f32 Weight = 1.0f;
    s32 LoopCount = 1;
    s32 LoopIndex = 0;
    void* UserData[MarrowControlUserDataCount] = {};

    marrow_control() = default;
    ~marrow_control();
    marrow_control(const marrow_control&) = delete;
    marrow_control& operator=(const marrow_control&) = delete;
};

struct marrow_model_instance {
    const marrow_model* Model = nullptr;
    s32 BoneCount = 0;
    // From the runtime's allocator: a control whose entry it refuses is not made.
    marrow::runtime_vector<marrow_control*> Controls;
};

struct marrow_controlled_animation_builder {
    f32 StartTime = 0.0f;
    const marrow_animation* Animation = nullptr;
    s32 Group = -1;
    marrow_model_instance* Instance = nullptr;
    s32 AccumulationMode = 0;
    const marrow_track_mask* Mask = nullptr;
};

struct marrow_track_mask {
    std::vector<f32> Weights;
};

struct marrow_local_pose {
    s32 BoneCount = 0;
    marrow::transform* Transforms = nullptr;  // counted: BoneCount
};

struct marrow_world_pose {
    s32 BoneCount = 0;
    f32* World = nullptr;       // counted: BoneCount x 16
    f32* Composite = nullptr;   // counted: BoneCount x 16
};

struct marrow_mesh_binding {
    const marrow_mesh* Mesh = nullptr;
    const marrow::skeleton* ToSkeleton = nullptr;
    s32* FromBones = nullptr;  // counted
    s32* ToBones = nullptr;    // counted
};
