#pragma once
// The mesh queries the engine uses: triangle groups of the primary topology,
// the primary vertex data, rigidity and index width. Null or 0 where the
// mesh lacks the part.
#include "animation_format/MarrowStoredStructures.h"

s32 MarrowGetMeshTriangleGroupCount(const marrow_mesh* Mesh);
marrow::tri_material_group* MarrowGetMeshTriangleGroups(const marrow_mesh* Mesh);
const marrow_data_type_definition* MarrowGetMeshVertexType(const marrow_mesh* Mesh);
s32 MarrowGetMeshVertexCount(const marrow_mesh* Mesh);
void* MarrowGetMeshVertices(const marrow_mesh* Mesh);
// At most one bone binding.
s32 MarrowMeshIsRigid(const marrow_mesh* Mesh);
// 4 with 32-bit indices, else 2 with 16-bit indices, else 0.
s32 MarrowGetMeshBytesPerIndex(const marrow_mesh* Mesh);
