/*
 * Wraps the runtime's world pose: Build fills it from a local pose, and GetBoneMatrix then reads
 * bones in the engine's matrix form.
 */
#include "engine/animation/WorldPose.h"

#include "base/math/Matrix4.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"

// A refused pose gives a count of 0, so the range test in GetBoneMatrix also guards the null pose.
WorldPose::WorldPose(u32 boneCount) : pose(MarrowNewWorldPose(s32(boneCount))), boneCount(pose ? boneCount : 0) {}

// For 10 bones: 16 + 2 * (16 + 640) = 1328 bytes.
u64 WorldPose::GetResourceBytes(u64 boneCount) { return 16 + 2 * (16 + boneCount * 16 * sizeof(f32)); }

WorldPose::~WorldPose() { MarrowFreeWorldPose(pose); }

void WorldPose::Build(const ModelData& model, const LocalPose& local) {
    if (!model.GetItem()) return;
    MarrowBuildWorldPose(model.GetItem()->Skeleton, 0, s32(model.GetBoneCount()), local.GetResource(), nullptr, pose);
}

void WorldPose::GetBoneMatrix(u32 bone, Matrix4& out) const {
    const f32* m = bone < boneCount ? MarrowGetWorldPose4x4(pose, s32(bone)) : nullptr;
    if (!m) {
        out.SetIdentity();
        return;
    }
    MarrowUtil::ConvertMarrowMatrixToMatrix4(m, out);
}
