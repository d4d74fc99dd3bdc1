#pragma once
// Copying a mesh's vertices into another vertex layout: each vertex is
// converted member by member, matched by name (the tree conversion's rules),
// so components the destination lacks are dropped and those the mesh lacks
// come out empty. Destination holds vertex count × the destination layout's size.
#include "animation_format/MarrowStoredStructures.h"

namespace marrow {

void CopyMeshVertices(const marrow_mesh* Mesh, const data_type_definition* DestType, void* Destination);
void CopyMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex, const data_type_definition* DestType,
                           void* Destination);

}  // namespace marrow

void MarrowCopyMeshVertices(const marrow_mesh* Mesh, const marrow_data_type_definition* DestType, void* Destination);
void MarrowCopyMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex,
                                 const marrow_data_type_definition* DestType, void* Destination);
