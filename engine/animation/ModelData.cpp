/*
 * Turns one stored model of a file into engine models, plain or animated, and keeps the meshes
 * built within a byte share granted by the file. The accessors check the stored record first, so a
 * null or partly filled one gives zero counts and empty handles. Both builders walk the mesh
 * bindings in order, skip the meshes that do not fit the share from GetBuildGrant, and grow the
 * model's box by each built mesh's box in the rest pose. A counted animated instance has to take
 * its own bytes before the grant is asked.
 */
#include "engine/animation/ModelData.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "animation_format/runtime/MarrowRuntime.h"
#include "base/math/Matrix4.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/MeshData.h"
#include "engine/animation/SkeletonRestPose.h"
#include "engine/animation/WorldPose.h"
#include "engine/models/Mesh.h"
#include "engine/models/Model.h"
#include "engine/shaders/MaterialShaderAssembly.h"

namespace {

// A skeleton without a bone array counts as no skeleton, so callers need a single null test before
// they index Bones.
const marrow::skeleton* Skeleton(const marrow_model* model) {
    return model && model->Skeleton && model->Skeleton->Bones ? model->Skeleton : nullptr;
}

// Models may bind one mesh many times, many models may bind one mesh, or
// many meshes lie over the same stored vertices: the meshes are taken in
// order while they fit in the grant, a mesh that would pass it is left out.
// Taking them again within what was taken takes the same meshes.
bool FitsModelGrant(const MeshData& mesh, u64& made, u64 grant, bool log) {
    const u64 bytes = mesh.GetBuildBytes();
    // Compares with what is left instead of adding first, so a huge mesh size cannot wrap; testing
    // made > grant first keeps the subtraction from wrapping too. With a grant of 100 and 70 made,
    // a 40-byte mesh is refused and made stays 70, so a later 30-byte mesh still fits.
    if (made > grant || bytes > grant - made) {
        if (log) {
            std::fprintf(stderr,
                         "ModelData: mesh \"%s\" left out: the file's models would make over %llu bytes\n",
                         mesh.GetName(), (unsigned long long)(mesh.GetFile() ? mesh.GetFile()->GetBuildLimit() : 0));
        }
        return false;
    }
    made += bytes;
    return true;
}

// The runtime's record of one model instance.
constexpr u64 InstanceRecordBytes = 64;
// The runtime's record of one control, without its bindings.
constexpr u64 ControlRecordBytes = 256;

}  // namespace

const char* ModelData::GetName() const { return GetItem() && GetItem()->Name ? GetItem()->Name : ""; }

u32 ModelData::GetBoneCount() const {
    const marrow::skeleton* s = Skeleton(GetItem());
    return s && s->BoneCount > 0 ? u32(s->BoneCount) : 0;
}

// Linear search; when two bones share a name, the lower index is returned.
s32 ModelData::FindBoneIndex(const char* name) const {
    const marrow::skeleton* s = Skeleton(GetItem());
    if (!s || !name) return -1;
    for (u32 i = 0; i < GetBoneCount(); ++i) {
        if (s->Bones[i].Name && std::strcmp(s->Bones[i].Name, name) == 0) return s32(i);
    }
    return -1;
}

u32 ModelData::GetMeshDataCount() const {
    const marrow_model* m = GetItem();
    return m && m->MeshBindings && m->MeshBindingCount > 0 ? u32(m->MeshBindingCount) : 0;
}

MeshData ModelData::GetMeshData(u32 i) const {
    if (i >= GetMeshDataCount()) return MeshData(GetFile(), nullptr);
    return MeshData(GetFile(), GetItem()->MeshBindings[i].Mesh);
}

// The first call is a dry run of the builders' walk, with the grant itself as the running total,
// and the sum is then recorded with the file. With 100 bytes left and meshes of 60, 50 and 30, it
// takes 60, skips 50, takes 30 and records 90; a builder walking with a limit of 90 makes the same
// choices.
u64 ModelData::GetBuildGrant() const {
    MarrowFile* file = GetFile();
    if (!file || !GetItem()) return 0;
    u64 grant = 0;
    // A recorded grant wins over the bytes left now, so later builds of this model do not depend
    // on what other models took since.
    if (file->FindModelGrant(GetItem(), grant)) return grant;
    const u64 left = file->GetUngrantedBuildBytes();
    for (u32 i = 0; i < GetMeshDataCount(); ++i) FitsModelGrant(GetMeshData(i), grant, left, false);
    file->AddModelGrant(GetItem(), grant);
    return grant;
}

// Charges only for the poses the instance makes itself; a pose handed in by the caller adds
// nothing.
u64 ModelData::GetInstanceBytes(bool makesLocal, bool makesWorld) const {
    // A heap block's header and slack, per block an instance takes.
    constexpr u64 block = 64;
    const u64 bones = GetBoneCount();
    u64 bytes = sizeof(AnimatedModel) + InstanceRecordBytes + 2 * block;
    if (makesLocal) bytes += sizeof(LocalPose) + LocalPose::GetResourceBytes(bones) + 3 * block;
    if (makesWorld) bytes += sizeof(WorldPose) + WorldPose::GetResourceBytes(bones) + 4 * block;
    return bytes;
}

// The fixed part is 256 + 2 * 64 = 384 bytes; the rest grows with the bone count.
u64 ModelData::GetControlBytes() const {
    constexpr u64 block = 64;
    return ControlRecordBytes + 2 * block + u64(GetBoneCount()) * u64(MarrowGetControlBytesPerBone());
}

Model* ModelData::CreateModel() const {
    Model* model = new Model();
    model->meshes.reserve(GetMeshDataCount());
    MaterialShaderAssembly::Description description;
    description.modelName = String(GetName());
    const u64 grant = GetBuildGrant();
    u64 made = 0;
    std::unique_ptr<SkeletonRestPose> rest;
    for (u32 i = 0; i < GetMeshDataCount(); ++i) {
        const MeshData meshData = GetMeshData(i);
        // The bytes are counted before the mesh is built, so a mesh that CreateMesh fails to make
        // still uses its share. This keeps the walk in step with the one that set the grant.
        if (!FitsModelGrant(meshData, made, grant, true)) continue;
        Mesh* mesh = meshData.CreateMesh(description);
        if (!mesh) continue;
        model->meshes.push_back(mesh);
        model->boundingBox.Grow(ComputeBoundingBox(meshData, RestPoseFor(rest)));
    }
    return model;
}

AnimatedModel* ModelData::CreateAnimatedModel(LocalPose* local, WorldPose* world, bool countInstance) const {
    // The instance and the poses it makes come out of the file's build limit
    // before its meshes are granted, and go back when the instance goes.
    MarrowFile* file = countInstance ? GetFile() : nullptr;
    // Computed once, so the amount taken, given back on failure and held by the instance is the
    // same number.
    const u64 instanceBytes = GetInstanceBytes(local == nullptr, world == nullptr);
    if (file != nullptr && !file->TakeInstanceBytes(instanceBytes)) {
        std::fprintf(stderr, "ModelData: model \"%s\" left out: its instance would take the file's models over %llu bytes\n",
                     GetName(), (unsigned long long)file->GetBuildLimit());
        return nullptr;
    }
    LocalPose* madeLocal = local == nullptr ? new LocalPose(GetBoneCount()) : nullptr;
    WorldPose* madeWorld = world == nullptr ? new WorldPose(GetBoneCount()) : nullptr;
    AnimatedModel* model = nullptr;
    // Only poses made here are checked; the validity of a pose passed in is the caller's concern.
    if ((madeLocal == nullptr || madeLocal->IsValid()) && (madeWorld == nullptr || madeWorld->IsValid())) {
        model = new AnimatedModel(*this, local ? local : madeLocal, world ? world : madeWorld);
    } else {
        std::fprintf(stderr, "ModelData: model \"%s\" left out: no room for the poses of %u bones\n", GetName(),
                     GetBoneCount());
    }
    // The builder's own reference to each pose it made ends here, on success and on failure alike.
    // The caller's poses keep their reference counts as far as this function goes.
    if (madeLocal != nullptr) madeLocal->RemoveReference();
    if (madeWorld != nullptr) madeWorld->RemoveReference();
    if (model == nullptr) {
        if (file != nullptr) file->GiveBackInstanceBytes(instanceBytes);
        return nullptr;
    }
    // The instance takes over the charge, which is why no path below gives the bytes back.
    if (file != nullptr) {
        model->HoldInstanceBytes(instanceBytes);
        model->CountControlsIn(file);
    }
    model->meshes.reserve(GetMeshDataCount());
    MaterialShaderAssembly::Description description;
    description.modelName = String(GetName());
    const u64 grant = GetBuildGrant();
    u64 made = 0;
    std::unique_ptr<SkeletonRestPose> rest;
    for (u32 i = 0; i < GetMeshDataCount(); ++i) {
        const MeshData meshData = GetMeshData(i);
        if (!FitsModelGrant(meshData, made, grant, true)) continue;
        Mesh* mesh = meshData.CreateMesh(description);
        if (!mesh) continue;
        model->AddMesh(mesh, meshData);
        model->boundingBox.Grow(ComputeBoundingBox(meshData, RestPoseFor(rest)));
    }
    return model;
}

// Tests only whether the object exists, not whether it is valid: a rest pose that failed to
// allocate is kept, so the allocation is not tried again for each further mesh.
const SkeletonRestPose& ModelData::RestPoseFor(std::unique_ptr<SkeletonRestPose>& made) const {
    if (!made) made = std::make_unique<SkeletonRestPose>(Skeleton(GetItem()));
    return *made;
}

AxisAlignedBox ModelData::ComputeBoundingBox(const MeshData& mesh) const {
    const SkeletonRestPose rest(Skeleton(GetItem()));
    return ComputeBoundingBox(mesh, rest);
}

// Moves the box of each bone binding by that bone's rest matrix, then by the model's initial
// placement if it has one, and merges the results. Without a usable skeleton or any bone bindings
// the box stays empty, and growing a model's box by it is all the builders do with it.
AxisAlignedBox ModelData::ComputeBoundingBox(const MeshData& mesh, const SkeletonRestPose& rest) const {
    AxisAlignedBox result;
    const marrow_model* model = GetItem();
    if (!Skeleton(model) || mesh.GetBoneBindingCount() == 0) return result;
    if (!rest.IsValid()) {
        std::fprintf(stderr, "ModelData: no room for the rest pose of \"%s\": mesh \"%s\" has no box\n", GetName(),
                     mesh.GetName());
        return result;
    }
    Matrix4 placement;
    const bool placed = model->InitialPlacement.Flags != 0;
    if (placed) MarrowUtil::ConvertMarrowTransformToMatrix4(model->InitialPlacement, placement);
    for (u32 i = 0; i < mesh.GetBoneBindingCount(); ++i) {
        const f32* relative = rest.GetRelativeMatrix(rest.FindBone(mesh.GetBoneBindingBoneName(i)));
        // A binding whose bone name is not in the skeleton gives index -1 and so a null matrix; it
        // adds nothing to the box.
        if (relative == nullptr) continue;
        Matrix4 m;
        MarrowUtil::ConvertMarrowMatrixToMatrix4(relative, m);
        // The matrices are in column-vector form, so the factor on the right acts first: the
        // bone's matrix, then the placement.
        if (placed) m = placement * m;
        AxisAlignedBox box = mesh.GetBoneBindingBoundingBox(i);
        box.Transform(m);
        result.Grow(box);
    }
    return result;
}
