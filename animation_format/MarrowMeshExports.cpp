/*
 * Null-checked queries on a mesh, where a count and its array are answered together: the triangle
 * group or vertex count is 0 exactly when the matching pointer query gives null.
 */
#include "animation_format/MarrowMeshExports.h"

s32 MarrowGetMeshTriangleGroupCount(const marrow_mesh* Mesh) {
    const marrow::tri_topology* t = Mesh ? Mesh->PrimaryTopology : nullptr;
    return t && t->Groups && t->GroupCount > 0 ? t->GroupCount : 0;
}

marrow::tri_material_group* MarrowGetMeshTriangleGroups(const marrow_mesh* Mesh) {
    const marrow::tri_topology* t = Mesh ? Mesh->PrimaryTopology : nullptr;
    return t && t->GroupCount > 0 ? t->Groups : nullptr;
}

// The type is given even when there are no vertices.
const marrow_data_type_definition* MarrowGetMeshVertexType(const marrow_mesh* Mesh) {
    return Mesh && Mesh->PrimaryVertexData ? Mesh->PrimaryVertexData->VertexType : nullptr;
}

s32 MarrowGetMeshVertexCount(const marrow_mesh* Mesh) {
    const marrow_vertex_data* v = Mesh ? Mesh->PrimaryVertexData : nullptr;
    return v && v->Vertices && v->VertexCount > 0 ? v->VertexCount : 0;
}

void* MarrowGetMeshVertices(const marrow_mesh* Mesh) {
    const marrow_vertex_data* v = Mesh ? Mesh->PrimaryVertexData : nullptr;
    return v && v->VertexCount > 0 ? v->Vertices : nullptr;
}

// A missing mesh or binding array counts as rigid.
s32 MarrowMeshIsRigid(const marrow_mesh* Mesh) { return !Mesh || !Mesh->BoneBindings || Mesh->BoneBindingCount <= 1; }

s32 MarrowGetMeshBytesPerIndex(const marrow_mesh* Mesh) {
    const marrow::tri_topology* t = Mesh ? Mesh->PrimaryTopology : nullptr;
    if (!t) {
        return 0;
    }
    // An index array with a count of 0 does not settle the width; the 16-bit one is tried next.
    if (t->Indices && t->IndexCount > 0) {
        return 4;
    }
    return t->Indices16 && t->Index16Count > 0 ? 2 : 0;
}
