/*
 * Connects a built engine mesh to its model's skeleton and moves it with a world pose. The
 * constructor resolves the bones once and makes a deformer only for a skinned mesh that has a
 * vertex buffer. DeformVertices then either copies one bone's composite matrix into the mesh
 * matrix or has the runtime write skinned vertices into the buffer, and ComputeBoundingBox merges
 * the bone boxes under a pose. The world pose must already be built when either is called.
 */
#include "engine/animation/ModelMeshBinding.h"

#include <algorithm>

#include "animation_format/runtime/MarrowRuntime.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/WorldPose.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/Mesh.h"

ModelMeshBinding::ModelMeshBinding(Mesh* mesh_, const MeshData& meshData_, const ModelData& model)
    : mesh(mesh_), meshData(meshData_) {
    const marrow::skeleton* skeleton = model.GetItem() ? model.GetItem()->Skeleton : nullptr;
    // The model's skeleton is passed on both sides, so the mesh is posed by the same skeleton it
    // was bound to.
    binding = MarrowNewMeshBinding(meshData.GetItem(), skeleton, skeleton);
    // The binding has found every bone by name already.
    if (meshData.GetBoneBindingCount() > 0) {
        // Only the first bone binding matters to a rigid mesh. If the name lookup also fails, the
        // index is -1 and DeformVertices leaves the mesh matrix as it was.
        const s32* bones = MarrowGetMeshBindingToBoneIndices(binding);
        rigidBone = bones != nullptr ? bones[0] : model.FindBoneIndex(meshData.GetBoneBindingBoneName(0));
    }
    if (mesh && mesh->vertexBuffer && meshData.GetItem() && !meshData.IsRigid()) {
        const VertexDescription& layout = mesh->vertexBuffer->GetDescription();
        // The kind follows the buffer's layout: normals alone add the normal, normals with NBT add
        // tangent and binormal as well, and NBT without normals still deforms positions only.
        s32 kind = MarrowDeformPosition;
        if (layout.HasAttribute(AttributeDescription::USAGE_NORMAL)) {
            kind = layout.HasAttribute(AttributeDescription::USAGE_NBT) ? MarrowDeformPositionNormalTangentBinormal
                                                                         : MarrowDeformPositionNormal;
        }
        marrow_data_type_definition* target = MarrowUtil::CreateMarrowDataTypeDefinition(layout);
        deformer = MarrowNewMeshDeformer(MarrowGetMeshVertexType(meshData.GetItem()), target, kind, 0);
        delete[] target;
    }
}

ModelMeshBinding::~ModelMeshBinding() {
    MarrowFreeMeshBinding(binding);
    if (deformer) MarrowFreeMeshDeformer(deformer);
}

void ModelMeshBinding::DeformVertices(const WorldPose& world) {
    if (!mesh || !meshData.GetItem()) return;
    marrow_world_pose* pose = const_cast<WorldPose&>(world).GetResource();
    if (meshData.IsRigid()) {
        if (rigidBone >= 0 && u32(rigidBone) < world.GetBoneCount()) {
            const f32* composites = MarrowGetWorldPoseComposite4x4Array(pose);
            // Each matrix is 16 floats, so bone 3 starts at float 48.
            if (composites) MarrowUtil::ConvertMarrowMatrixToMatrix4(composites + 16 * size_t(rigidBone), mesh->matrix);
        }
        return;
    }
    VertexBuffer* buffer = mesh->vertexBuffer;
    if (!deformer || !buffer) return;
    const marrow_mesh* source = MarrowGetMeshBindingSourceMesh(binding);
    const s32 stored = std::max(MarrowGetMeshVertexCount(source), 0);
    const u32 count = std::min(u32(stored), buffer->GetVertexCount());
    // The swap comes before the lock, so the lock and the write both go to the buffer that is
    // current afterwards.
    buffer->SwapBuffers();
    if (!buffer->Lock(0, buffer->GetVertexCount(), VERTEX_BUFFER_LOCK_WRITE)) return;
    MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding), MarrowGetWorldPoseComposite4x4Array(pose),
                         s32(count), MarrowGetMeshVertices(source), buffer->GetCurrent()->GetLockedData());
    buffer->Unlock();
}

AxisAlignedBox ModelMeshBinding::ComputeBoundingBox(const WorldPose* world) const {
    AxisAlignedBox result;
    if (!world || !binding) return result;
    const s32* bones = MarrowGetMeshBindingToBoneIndices(binding);
    const marrow::skeleton* skeleton = MarrowGetMeshBindingToSkeleton(binding);
    const s32 boneCount = skeleton ? skeleton->BoneCount : 0;
    // The smaller count bounds the loop, so neither the binding boxes nor the index array is read
    // past its end.
    const u32 n = std::min(meshData.GetBoneBindingCount(), u32(std::max(MarrowGetMeshBindingBoneCount(binding), 0)));
    for (u32 i = 0; bones && i < n; ++i) {
        const s32 bone = bones[i];
        // Skipped here because GetBoneMatrix would answer with identity, and the box would be
        // merged in without being placed by any bone.
        if (bone < 0 || bone >= boneCount) continue;
        Matrix4 m;
        world->GetBoneMatrix(u32(bone), m);
        AxisAlignedBox box = meshData.GetBoneBindingBoundingBox(i);
        box.Transform(m);
        result.Grow(box);
    }
    return result;
}
