/*
 * Wraps the runtime's local pose, converting single bones to and from the engine's matrix and
 * transformation types. The bone accessors look the transform up first and handle a null result
 * themselves, which covers a bone outside the pose.
 */
#include "engine/animation/LocalPose.h"

#include "base/math/Matrix4.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/TrackMask.h"
#include "engine/render/Transformation.h"

// Reads the pose member just initialised, so pose must stay declared before boneCount in the
// class. A refused allocation leaves a count of 0.
LocalPose::LocalPose(u32 boneCount) : pose(MarrowNewLocalPose(s32(boneCount))), boneCount(pose ? boneCount : 0) {}

// The count is 64 bits wide, so the product is not cut to 32 bits for a large count.
u64 LocalPose::GetResourceBytes(u64 boneCount) { return 32 + boneCount * sizeof(marrow_transform); }

LocalPose::~LocalPose() { MarrowFreeLocalPose(pose); }

void LocalPose::Combine(const LocalPose& other, f32 weightNone, f32 weightAll, TrackMask* mask) {
    // The other pose is only read, and a null mask is passed on as null.
    MarrowModulationCompositeLocalPose(pose, weightNone, weightAll, mask ? mask->GetResource() : nullptr, other.pose);
}

void LocalPose::GetBoneMatrix(u32 bone, Matrix4& out) const {
    const marrow_transform* t = MarrowGetLocalPoseTransform(pose, s32(bone));
    if (!t) {
        // The output is written on this path too, so callers never see stale values.
        out.SetIdentity();
        return;
    }
    MarrowUtil::ConvertMarrowTransformToMatrix4(*t, out);
}

void LocalPose::GetBoneTransformation(u32 bone, Transformation& out) const {
    const marrow_transform* t = MarrowGetLocalPoseTransform(pose, s32(bone));
    if (!t) {
        out = Transformation();
        return;
    }
    MarrowUtil::ConvertMarrowTransformToTransformation(*t, out);
}

void LocalPose::SetBoneTransformation(u32 bone, const Transformation& t) {
    // The runtime returns a pointer into the pose, so the conversion writes the bone in place.
    if (marrow_transform* target = MarrowGetLocalPoseTransform(pose, s32(bone))) {
        MarrowUtil::ConvertTransformationToMarrowTransform(t, *target);
    }
}
