#include "engine/animation/ModelData.h"

#include <cstdio>
#include <cstring>

#include "animation_format/runtime/MarrowRuntime.h"
#include "base/math/Matrix4.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/MeshData.h"
#include "engine/models/Mesh.h"
#include "engine/models/Model.h"
#include "engine/shaders/MaterialShaderAssembly.h"

namespace {

const marrow::skeleton* Skeleton(const marrow_model* model) {
    return model && model->Skeleton && model->Skeleton->Bones ? model->Skeleton : nullptr;
}

// Models may bind one mesh many times, many models may bind one mesh, or
// many meshes lie over the same stored vertices: the meshes are taken in
// order while they fit in the grant, a mesh that would pass it is left out.
// Taking them again within what was taken takes the same meshes.
bool FitsModelGrant(const MeshData& mesh, u64& made, u64 grant, bool log) {
    const u64 bytes = mesh.GetBuildBytes();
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

}  // namespace

const char* ModelData::GetName() const { return GetItem() && GetItem()->Name ? GetItem()->Name : ""; }

u32 ModelData::GetBoneCount() const {
    const marrow::skeleton* s = Skeleton(GetItem());
    return s && s->BoneCount > 0 ? u32(s->BoneCount) : 0;
}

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

u64 ModelData::GetBuildGrant() const {
    MarrowFile* file = GetFile();
    if (!file || !GetItem()) return 0;
    u64 grant = 0;
    if (file->FindModelGrant(GetItem(), grant)) return grant;
    const u64 left = file->GetUngrantedBuildBytes();
    for (u32 i = 0; i < GetMeshDataCount(); ++i) FitsModelGrant(GetMeshData(i), grant, left, false);
    file->AddModelGrant(GetItem(), grant);
    return grant;
}

Model* ModelData::CreateModel() const {
    Model* model = new Model();
    model->meshes.reserve(GetMeshDataCount());
    MaterialShaderAssembly::Description description;
    description.modelName = String(GetName());
    const u64 grant = GetBuildGrant();
    u64 made = 0;
    for (u32 i = 0; i < GetMeshDataCount(); ++i) {
        const MeshData meshData = GetMeshData(i);
        if (!FitsModelGrant(meshData, made, grant, true)) continue;
        Mesh* mesh = meshData.CreateMesh(description);
        if (!mesh) continue;
        model->meshes.push_back(mesh);
        model->boundingBox.Grow(ComputeBoundingBox(meshData));
    }
    return model;
}

AnimatedModel* ModelData::CreateAnimatedModel(LocalPose* local, WorldPose* world) const {
    AnimatedModel* model = new AnimatedModel(*this, local, world);
    model->meshes.reserve(GetMeshDataCount());
    MaterialShaderAssembly::Description description;
    description.modelName = String(GetName());
    const u64 grant = GetBuildGrant();
    u64 made = 0;
    for (u32 i = 0; i < GetMeshDataCount(); ++i) {
        const MeshData meshData = GetMeshData(i);
        if (!FitsModelGrant(meshData, made, grant, true)) continue;
        Mesh* mesh = meshData.CreateMesh(description);
        if (!mesh) continue;
        model->AddMesh(mesh, meshData);
        model->boundingBox.Grow(ComputeBoundingBox(meshData));
    }
    return model;
}

AxisAlignedBox ModelData::ComputeBoundingBox(const MeshData& mesh) const {
    AxisAlignedBox result;
    const marrow_model* model = GetItem();
    const marrow::skeleton* skeleton = Skeleton(model);
    if (!skeleton) return result;
    Matrix4 placement;
    const bool placed = model->InitialPlacement.Flags != 0;
    if (placed) MarrowUtil::ConvertMarrowTransformToMatrix4(model->InitialPlacement, placement);
    for (u32 i = 0; i < mesh.GetBoneBindingCount(); ++i) {
        const s32 bone = FindBoneIndex(mesh.GetBoneBindingBoneName(i));
        if (bone < 0) continue;
        // Strides of the host's bone records.
        f32 relative[16];
        MarrowBuildSkeletonRelativeTransform(s32(sizeof(marrow::bone)), &skeleton->Bones[0].Transform,
                                             s32(sizeof(marrow::bone)), &skeleton->Bones[0].ParentIndex, bone,
                                             relative);
        Matrix4 m;
        MarrowUtil::ConvertMarrowMatrixToMatrix4(relative, m);
        if (placed) m = placement * m;
        AxisAlignedBox box = mesh.GetBoneBindingBoundingBox(i);
        box.Transform(m);
        result.Grow(box);
    }
    return result;
}
