#pragma once
// The animation runtime the engine calls by its exported names: set-up,
// model instances and their controls, masks, local and world poses, mesh
// bindings and deformers. Our own runtime over the stored structures and
// the track samplers of the format library; the engine relies on the
// semantics below, not on any layout of these records.
//
// Poses: local transforms per bone; world matrices are 16 floats, row-vector
// layout (rows 0-2 the axes, row 3 the translation; World = Local x Parent).
// Composites map a bone's rest space to its posed world: InverseWorld x World.
#include <cstddef>

#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowStoredStructures.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

struct marrow_model_instance;
struct marrow_controlled_animation_builder;
struct marrow_control;
struct marrow_track_mask;
struct marrow_local_pose;
struct marrow_world_pose;
struct marrow_mesh_binding;
struct marrow_mesh_deformer;

// A control's user data: free pointer slots for the caller.
constexpr int MarrowControlUserDataCount = 4;
// Contributions at or below this weight are skipped.
constexpr f32 MarrowBlendWeightEpsilon = 0.001f;
// Bones whose total weight stays below this are filled with the rest transform.
constexpr f32 MarrowPoseFillThreshold = 0.2f;
// The duration of a control that never ends (loop count 0 or speed 0): finite.
constexpr f32 MarrowVeryLargeDuration = 1.0e30f;

// Deformation kinds: what MarrowDeformVertices writes besides the position.
enum marrow_deformation_kind : s32 {
    MarrowDeformPosition = 1,
    MarrowDeformPositionNormal = 2,
    MarrowDeformPositionNormalTangent = 3,
    MarrowDeformPositionNormalTangentBinormal = 4,
};

// Set-up.
const char* MarrowGetVersionString();  // "2.8.36.0"
s32 MarrowVersionsMatch_(s32 Major, s32 Minor, s32 Customization, s32 Build);
void MarrowSetLogCallback(const marrow::log_callback* Callback);
void MarrowSetAllocator(marrow::allocate_function Allocate, marrow::deallocate_function Deallocate);
const char* MarrowGetLogMessageOriginString(marrow::log_message_origin Origin);

// Instances. Null model (or one without a skeleton) gives null.
marrow_model_instance* MarrowInstantiateModel(const marrow_model* Model);
void MarrowFreeModelInstance(marrow_model_instance* Instance);
const marrow_model* MarrowGetSourceModel(const marrow_model_instance* Instance);
// Moves every control of the instance to the clock.
void MarrowSetModelClock(marrow_model_instance* Instance, f32 Seconds);
void MarrowSampleModelAnimations(marrow_model_instance* Instance, s32 FirstBone, s32 BoneCount,
                                 marrow_local_pose* Result);
// Samples into Local and builds World (Offset4x4: the root's parent, null for identity).
void MarrowSampleModelAnimationsAccelerated(marrow_model_instance* Instance, s32 BoneCount, const f32* Offset4x4,
                                            marrow_local_pose* Local, marrow_world_pose* World);

// Controls: begin, target one track group at an instance, end.
marrow_controlled_animation_builder* MarrowBeginControlledAnimation(f32 StartTime, const marrow_animation* Animation);
void MarrowSetTrackGroupTarget(marrow_controlled_animation_builder* Builder, s32 TrackGroup,
                               marrow_model_instance* Instance);
// Mode 2 takes the motion out of the root bone (position zero, orientation identity).
void MarrowSetTrackGroupAccumulation(marrow_controlled_animation_builder* Builder, s32 TrackGroup, s32 Mode);
void MarrowSetTrackGroupModelMask(marrow_controlled_animation_builder* Builder, s32 TrackGroup,
                                  const marrow_track_mask* Mask);
// Null when no track group was targeted at an instance, or when the
// runtime's allocator refuses the control's bindings or the windows of its
// curves (the builder is freed either way).
marrow_control* MarrowEndControlledAnimation(marrow_controlled_animation_builder* Builder);
// The bytes a control binds per bone of its instance's skeleton, taken in one
// block from the runtime's allocator (the heap's own header not included).
s64 MarrowGetControlBytesPerBone(void);
// The bytes a made control keeps for the windows of its bound tracks'
// B-spline curves (at most three a bound bone; 0 for null), one block from
// the runtime's allocator beside its bindings.
s64 MarrowGetControlWindowBytes(const marrow_control* Control);
void MarrowFreeControl(marrow_control* Control);
void** MarrowGetControlUserDataArray(marrow_control* Control);
void MarrowSetControlClock(marrow_control* Control, f32 Seconds);
f32 MarrowGetControlClock(const marrow_control* Control);
void MarrowSetControlSpeed(marrow_control* Control, f32 Speed);
f32 MarrowGetControlSpeed(const marrow_control* Control);
void MarrowSetControlWeight(marrow_control* Control, f32 Weight);
f32 MarrowGetControlWeight(const marrow_control* Control);
void MarrowSetControlLoopCount(marrow_control* Control, s32 LoopCount);
s32 MarrowGetControlLoopCount(const marrow_control* Control);
s32 MarrowGetControlLoopIndex(const marrow_control* Control);
f32 MarrowGetControlDuration(const marrow_control* Control);
f32 MarrowGetControlLocalDuration(const marrow_control* Control);
void MarrowSetControlRawLocalClock(marrow_control* Control, f32 Seconds);
f32 MarrowGetControlRawLocalClock(const marrow_control* Control);

// Masks: one weight per bone.
marrow_track_mask* MarrowNewTrackMask(f32 DefaultWeight, s32 BoneCount);
void MarrowSetTrackMaskBoneWeight(marrow_track_mask* Mask, s32 Bone, f32 Weight);
f32 MarrowGetTrackMaskBoneWeight(const marrow_track_mask* Mask, s32 Bone);
void MarrowFreeTrackMask(marrow_track_mask* Mask);

// Local poses.
marrow_local_pose* MarrowNewLocalPose(s32 BoneCount);
void MarrowFreeLocalPose(marrow_local_pose* Pose);
s32 MarrowGetLocalPoseBoneCount(const marrow_local_pose* Pose);
// Null for a bone outside the pose.
marrow_transform* MarrowGetLocalPoseTransform(marrow_local_pose* Pose, s32 Bone);
// Blends Composite into Base bone by bone with w = WeightNone + m (WeightAll -
// WeightNone), m the mask's weight (1 without one); poses of different bone
// counts are left alone.
void MarrowModulationCompositeLocalPose(marrow_local_pose* Base, f32 WeightNone, f32 WeightAll,
                                        const marrow_track_mask* Mask, const marrow_local_pose* Composite);

// World poses.
marrow_world_pose* MarrowNewWorldPose(s32 BoneCount);
void MarrowFreeWorldPose(marrow_world_pose* Pose);
s32 MarrowGetWorldPoseBoneCount(const marrow_world_pose* Pose);
void MarrowBuildWorldPose(const marrow::skeleton* Skeleton, s32 FirstBone, s32 BoneCount,
                          const marrow_local_pose* Local, const f32* Offset4x4, marrow_world_pose* World);
f32* MarrowGetWorldPose4x4(marrow_world_pose* Pose, s32 Bone);
f32* MarrowGetWorldPose4x4Array(marrow_world_pose* Pose);
f32* MarrowGetWorldPoseComposite4x4Array(marrow_world_pose* Pose);

// Transforms.
void MarrowBuildCompositeTransform4x4(const marrow_transform* Transform, f32* Result);
void MarrowSetTransformWithIdentityCheck(marrow_transform* Result, const f32* Position, const f32* Orientation,
                                         const f32* ScaleShear);
// The rest transform of Bone relative to the root: its local matrix times its
// ancestors'. Transforms and parent indices are read with the caller's strides
// (bytes), so the records may be any host structure.
void MarrowBuildSkeletonRelativeTransform(s32 TransformStride, const marrow_transform* Transforms, s32 ParentStride,
                                          const s32* ParentIndices, s32 Bone, f32* Result);
// The same for bones 0 .. BoneCount - 1 at once, parents first: each bone's
// matrix is its local matrix times its parent's result (Results holds
// BoneCount x 16 floats). A chain of up to two bones gives the very bits of
// the single form; deeper ones may differ from it in the last bits.
void MarrowBuildSkeletonRelativeTransforms(s32 TransformStride, const marrow_transform* Transforms, s32 ParentStride,
                                           const s32* ParentIndices, s32 BoneCount, f32* Results);

// Mesh bindings: each bone binding of the mesh by name in both skeletons (-1 when absent).
marrow_mesh_binding* MarrowNewMeshBinding(const marrow_mesh* Mesh, const marrow::skeleton* FromSkeleton,
                                          const marrow::skeleton* ToSkeleton);
void MarrowFreeMeshBinding(marrow_mesh_binding* Binding);
const s32* MarrowGetMeshBindingFromBoneIndices(const marrow_mesh_binding* Binding);
const s32* MarrowGetMeshBindingToBoneIndices(const marrow_mesh_binding* Binding);
s32 MarrowGetMeshBindingBoneCount(const marrow_mesh_binding* Binding);
const marrow::skeleton* MarrowGetMeshBindingToSkeleton(const marrow_mesh_binding* Binding);
const marrow_mesh* MarrowGetMeshBindingSourceMesh(const marrow_mesh_binding* Binding);

// Deformers: from stored vertices (host layout) of SourceType into vertices
// of TargetType written in the graphics processor's big-endian order. Null
// when the source has no 3-float "Position" or the target lacks one.
marrow_mesh_deformer* MarrowNewMeshDeformer(const marrow_data_type_definition* SourceType,
                                            const marrow_data_type_definition* TargetType, s32 Kind, s32 Flags);
void MarrowFreeMeshDeformer(marrow_mesh_deformer* Deformer);
s32 MarrowIsDeformerAccelerated(const marrow_mesh_deformer* Deformer);
// BoneIndices: a binding's index array (MarrowGetMeshBinding*BoneIndices);
// Composites: a world pose's composite array. Influences naming a binding
// slot outside the binding, a missing bone or a bone outside the pose are
// skipped.
void MarrowDeformVertices(const marrow_mesh_deformer* Deformer, const s32* BoneIndices, const f32* Composites,
                          s32 VertexCount, const void* SourceVertices, void* TargetVertices);

// Basis conversion: from the axis system a file was made in (its art tool
// info: units per metre, origin, right, up and back axes) to a wanted one.
// Points map as p' = p x Linear + Affine (row vectors, as the world poses);
// Linear3x3 and InverseLinear3x3 are row-major. False (outputs: the identity)
// without art tool info or with a degenerate axis set or unit.
bool MarrowComputeBasisConversion(const marrow_file_info* FileInfo, f32 DesiredUnitsPerMeter,
                                  const f32* DesiredOrigin3, const f32* DesiredRight3, const f32* DesiredUp3,
                                  const f32* DesiredBack3, f32* Affine3, f32* Linear3x3, f32* InverseLinear3x3);
// Brings an animation into the converted basis in place. A conversion within
// the tolerances of the identity (AffineTolerance for the offset,
// LinearTolerance for the matrix) changes nothing.
void MarrowTransformAnimation(marrow_animation* Animation, const f32* Affine3, const f32* Linear3x3,
                              const f32* InverseLinear3x3, f32 AffineTolerance, f32 LinearTolerance);
