/*
 * Fills a caller's array with the vertices of a mesh, or of one of its morph targets, in the
 * layout the caller asks for. The global functions forward to those in the namespace, which read
 * type, count and data through the mesh accessors and pass them to one shared loop. That loop
 * converts one vertex at a time and allocates nothing itself.
 */
#include "animation_format/MarrowVertexCopy.h"

#include "animation_format/MarrowTreeConversion.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {

namespace {

void ConvertVertices(const marrow_mesh* Mesh, const data_type_definition* SourceType, s32 Count, const void* Vertices,
                     const data_type_definition* DestType, void* Destination) {
    // The source is checked before the destination, so a mesh without vertices is logged even when
    // there is nowhere to write; a missing destination alone returns silently.
    if (SourceType == nullptr || Vertices == nullptr || Count <= 0) {
        MarrowLogError(DataTypeLogMessage, "Mesh \"%s\" has no vertices.", Mesh && Mesh->Name ? Mesh->Name : "");
        return;
    }
    if (DestType == nullptr || Destination == nullptr) {
        return;
    }
    const s32 sourceSize = GetTotalObjectSize(SourceType);
    const s32 destSize = GetTotalObjectSize(DestType);
    const u8* from = static_cast<const u8*>(Vertices);
    u8* to = static_cast<u8*>(Destination);
    for (s32 i = 0; i < Count; ++i) {
        // Each side steps by its own layout size: with 32 bytes in and 12 out, vertex 2 is read at
        // 64 and written at 24. Widening before the product keeps large offsets from overflowing
        // s32.
        ConvertSingleObject(SourceType, from + std::size_t(i) * std::size_t(sourceSize), DestType,
                            to + std::size_t(i) * std::size_t(destSize));
    }
}

}  // namespace

void CopyMeshVertices(const marrow_mesh* Mesh, const data_type_definition* DestType, void* Destination) {
    ConvertVertices(Mesh, GetMeshVertexType(Mesh), GetMeshVertexCount(Mesh), GetMeshVertices(Mesh), DestType,
                    Destination);
}

void CopyMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex, const data_type_definition* DestType,
                           void* Destination) {
    // A bad index logs its range error (through the accessor) and copies nothing.
    if (MorphTargetIndex < 0 || MorphTargetIndex >= GetMeshMorphTargetCount(Mesh)) {
        GetMeshMorphVertexType(Mesh, MorphTargetIndex);
        return;
    }
    ConvertVertices(Mesh, GetMeshMorphVertexType(Mesh, MorphTargetIndex),
                    GetMeshMorphVertexCount(Mesh, MorphTargetIndex), GetMeshMorphVertices(Mesh, MorphTargetIndex),
                    DestType, Destination);
}

}  // namespace marrow

void MarrowCopyMeshVertices(const marrow_mesh* Mesh, const marrow_data_type_definition* DestType, void* Destination) {
    marrow::CopyMeshVertices(Mesh, DestType, Destination);
}

void MarrowCopyMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex,
                                 const marrow_data_type_definition* DestType, void* Destination) {
    marrow::CopyMeshMorphVertices(Mesh, MorphTargetIndex, DestType, Destination);
}
