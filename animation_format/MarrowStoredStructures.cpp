/*
 * Describes the stored records as tables of typed, named members and reads mesh data out of those
 * records. A table lists its members in record order and closes with an end marker; members that
 * refer to other records name the table of the target, so the tables form a graph that starts at
 * FileInfoType. The mesh functions go through two small helpers, one for morph targets and one for
 * topology, and turn missing data into zero or null. The global functions and pointers at the end
 * expose the same tables and queries outside the namespace, with bool changed to int32. Tables and
 * records must change together, and a few record sizes are fixed at compile time.
 */
#include "animation_format/MarrowStoredStructures.h"

#include <cstddef>

#include "platform/marrow/MarrowLog.h"

namespace marrow {

// The single-member tables let arrays of plain values use the same mechanism as arrays of records:
// VertexComponentNames points at StringType, for example, and Indices at Int32Type.
const data_type_definition StringType[] = {DefineMember(StringMember, "String"), EndOfDefinition()};
const data_type_definition Int16Type[] = {DefineMember(Int16Member, "Int16"), EndOfDefinition()};
const data_type_definition Int32Type[] = {DefineMember(Int32Member, "Int32"), EndOfDefinition()};
const data_type_definition UInt8Type[] = {DefineMember(UInt8Member, "UInt8"), EndOfDefinition()};
const data_type_definition UInt16Type[] = {DefineMember(UInt16Member, "UInt16"), EndOfDefinition()};
const data_type_definition UInt32Type[] = {DefineMember(UInt32Member, "UInt32"), EndOfDefinition()};
const data_type_definition Real32Type[] = {DefineMember(Real32Member, "Real32"), EndOfDefinition()};
// The last argument is the element count, so this is one member of 3 floats, 12 bytes, and not
// three members.
const data_type_definition TripleType[] = {DefineMember(Real32Member, "Real32", nullptr, 3), EndOfDefinition()};
const data_type_definition QuadType[] = {DefineMember(Real32Member, "Real32", nullptr, 4), EndOfDefinition()};
const data_type_definition TransformType[] = {DefineMember(TransformMember, "Transform"), EndOfDefinition()};
// Sixteen floats, 64 bytes. The member is named after the matrix, while the triple and quad name
// theirs Real32.
const data_type_definition Matrix4x4Type[] = {DefineMember(Real32Member, "Matrix4x4", nullptr, 16), EndOfDefinition()};
// Holds just the end marker, so a walk over it stops at once having found no members.
const data_type_definition EmptyType[] = {EndOfDefinition()};

// The root table. It names tables that are defined further down, which works because only their
// addresses are needed here. ExtendedData gives no element table: a variant reference carries its
// type with the data, so the content can differ from file to file.
const data_type_definition FileInfoType[] = {DefineMember(ReferenceMember, "ArtToolInfo", ArtToolInfoType),
                                             DefineMember(ReferenceMember, "ExporterInfo", ExporterInfoType),
                                             DefineMember(StringMember, "FromFileName"),
                                             DefineMember(ArrayOfReferencesMember, "Textures", TextureType),
                                             DefineMember(ArrayOfReferencesMember, "Materials", MaterialType),
                                             DefineMember(ArrayOfReferencesMember, "Skeletons", SkeletonType),
                                             DefineMember(ArrayOfReferencesMember, "VertexDatas", VertexDataType),
                                             DefineMember(ArrayOfReferencesMember, "TriTopologies", TriTopologyType),
                                             DefineMember(ArrayOfReferencesMember, "Meshes", MeshType),
                                             DefineMember(ArrayOfReferencesMember, "Models", ModelType),
                                             DefineMember(ArrayOfReferencesMember, "TrackGroups", TrackGroupType),
                                             DefineMember(ArrayOfReferencesMember, "Animations", AnimationType),
                                             DefineMember(VariantReferenceMember, "ExtendedData"),
                                             EndOfDefinition()};

// The four vectors are stored in place as 3 floats each, 48 bytes together, and not through
// references.
const data_type_definition ArtToolInfoType[] = {DefineMember(StringMember, "FromArtToolName"),
                                                DefineMember(Int32Member, "ArtToolMajorRevision"),
                                                DefineMember(Int32Member, "ArtToolMinorRevision"),
                                                DefineMember(Int32Member, "ArtToolPointerSize"),
                                                DefineMember(Real32Member, "UnitsPerMeter"),
                                                DefineMember(Real32Member, "Origin", nullptr, 3),
                                                DefineMember(Real32Member, "RightVector", nullptr, 3),
                                                DefineMember(Real32Member, "UpVector", nullptr, 3),
                                                DefineMember(Real32Member, "BackVector", nullptr, 3),
                                                DefineMember(VariantReferenceMember, "ExtendedData"),
                                                EndOfDefinition()};

const data_type_definition ExporterInfoType[] = {DefineMember(StringMember, "ExporterName"),
                                                 DefineMember(Int32Member, "ExporterMajorRevision"),
                                                 DefineMember(Int32Member, "ExporterMinorRevision"),
                                                 DefineMember(Int32Member, "ExporterCustomization"),
                                                 DefineMember(Int32Member, "ExporterBuildNumber"),
                                                 DefineMember(VariantReferenceMember, "ExtendedData"),
                                                 EndOfDefinition()};

// Layout is an inline member: its 36 bytes (one Int32 plus two arrays of four) sit inside the
// texture record, whereas Images lies behind a reference. The Int32 member called TextureType
// shares only its name with this table.
const data_type_definition TextureType[] = {DefineMember(StringMember, "FromFileName"),
                                            DefineMember(Int32Member, "TextureType"),
                                            DefineMember(Int32Member, "Width"),
                                            DefineMember(Int32Member, "Height"),
                                            DefineMember(Int32Member, "Encoding"),
                                            DefineMember(Int32Member, "SubFormat"),
                                            DefineMember(InlineMember, "Layout", PixelLayoutType),
                                            DefineMember(ReferenceToArrayMember, "Images", TextureImageType),
                                            DefineMember(VariantReferenceMember, "ExtendedData"),
                                            EndOfDefinition()};

// The two four-element arrays run in parallel, so one component uses the same index in both.
const data_type_definition PixelLayoutType[] = {
    DefineMember(Int32Member, "BytesPerPixel"), DefineMember(Int32Member, "ShiftForComponent", nullptr, 4),
    DefineMember(Int32Member, "BitsForComponent", nullptr, 4), EndOfDefinition()};

// An image is no more than its list of MIP levels, and each level in turn owns its own pixel
// array.
const data_type_definition TextureImageType[] = {DefineMember(ReferenceToArrayMember, "MIPLevels", TextureMIPLevelType),
                                                 EndOfDefinition()};

// The elements are UInt8, so the count stored for PixelBytes is a number of bytes, not of pixels.
const data_type_definition TextureMIPLevelType[] = {DefineMember(Int32Member, "Stride"),
                                                    DefineMember(ReferenceToArrayMember, "PixelBytes", UInt8Type),
                                                    EndOfDefinition()};

// Materials hold maps and maps refer back to materials, so the type graph has a cycle. Code that
// walks the tables recursively needs to remember visited types, or it will not end.
const data_type_definition MaterialType[] = {DefineMember(StringMember, "Name"),
                                             DefineMember(ReferenceToArrayMember, "Maps", MaterialMapType),
                                             DefineMember(ReferenceMember, "Texture", TextureType),
                                             DefineMember(VariantReferenceMember, "ExtendedData"), EndOfDefinition()};

const data_type_definition MaterialMapType[] = {DefineMember(StringMember, "Usage"),
                                                DefineMember(ReferenceMember, "Map", MaterialType), EndOfDefinition()};

// Bones are stored back to back as records, not as references to separate bones, which lets
// ParentIndex link them by number.
const data_type_definition SkeletonType[] = {
    DefineMember(StringMember, "Name"), DefineMember(ReferenceToArrayMember, "Bones", BoneType),
    DefineMember(Int32Member, "LODType"), DefineMember(VariantReferenceMember, "ExtendedData"), EndOfDefinition()};

// The parent is an index instead of a reference, so reordering bones means rewriting the
// ParentIndex values too.
const data_type_definition BoneType[] = {DefineMember(StringMember, "Name"),
                                         DefineMember(Int32Member, "ParentIndex"),
                                         DefineMember(TransformMember, "Transform"),
                                         DefineMember(Real32Member, "InverseWorldTransform", nullptr, 16),
                                         DefineMember(Real32Member, "LODError"),
                                         DefineMember(VariantReferenceMember, "ExtendedData"),
                                         EndOfDefinition()};

// The vertex layout is not fixed: a variant array stores a type, a count and the data, which
// GetMeshVertexType, GetMeshVertexCount and GetMeshVertices return separately.
const data_type_definition VertexDataType[] = {
    DefineMember(ReferenceToVariantArrayMember, "Vertices"),
    DefineMember(ReferenceToArrayMember, "VertexComponentNames", StringType),
    DefineMember(ReferenceToArrayMember, "VertexAnnotationSets", VertexAnnotationSetType), EndOfDefinition()};

const data_type_definition VertexAnnotationSetType[] = {
    DefineMember(StringMember, "Name"), DefineMember(ReferenceToVariantArrayMember, "VertexAnnotations"),
    DefineMember(Int32Member, "IndicesMapFromVertexToAnnotation"),
    DefineMember(ReferenceToArrayMember, "VertexAnnotationIndices", Int32Type), EndOfDefinition()};

// Indices and Indices16 are two separate arrays, 32-bit and 16-bit. The index queries below use
// the first whenever its count is nonzero and otherwise fall back to the second.
const data_type_definition TriTopologyType[] = {
    DefineMember(ReferenceToArrayMember, "Groups", TriMaterialGroupType),
    DefineMember(ReferenceToArrayMember, "Indices", Int32Type),
    DefineMember(ReferenceToArrayMember, "Indices16", Int16Type),
    DefineMember(ReferenceToArrayMember, "VertexToVertexMap", Int32Type),
    DefineMember(ReferenceToArrayMember, "VertexToTriangleMap", Int32Type),
    DefineMember(ReferenceToArrayMember, "SideToNeighborMap", Int32Type),
    DefineMember(ReferenceToArrayMember, "BonesForTriangle", Int32Type),
    DefineMember(ReferenceToArrayMember, "TriangleToBoneIndices", Int32Type),
    DefineMember(ReferenceToArrayMember, "TriAnnotationSets", TriAnnotationSetType),
    EndOfDefinition()};

// Three Int32 members give 12 bytes per group. GetMeshTriangleGroups hands these records out
// directly, so a change of layout reaches its callers.
const data_type_definition TriMaterialGroupType[] = {DefineMember(Int32Member, "MaterialIndex"),
                                                     DefineMember(Int32Member, "TriFirst"),
                                                     DefineMember(Int32Member, "TriCount"), EndOfDefinition()};

// Has the same member kinds in the same order as VertexAnnotationSetType; only the names differ.
const data_type_definition TriAnnotationSetType[] = {
    DefineMember(StringMember, "Name"), DefineMember(ReferenceToVariantArrayMember, "TriAnnotations"),
    DefineMember(Int32Member, "IndicesMapFromTriToAnnotation"),
    DefineMember(ReferenceToArrayMember, "TriAnnotationIndices", Int32Type), EndOfDefinition()};

// The number of BoneBindings decides what MeshIsRigid answers, and the primary vertex data and
// topology feed most of the other mesh queries.
const data_type_definition MeshType[] = {DefineMember(StringMember, "Name"),
                                         DefineMember(ReferenceMember, "PrimaryVertexData", VertexDataType),
                                         DefineMember(ReferenceToArrayMember, "MorphTargets", MorphTargetType),
                                         DefineMember(ReferenceMember, "PrimaryTopology", TriTopologyType),
                                         DefineMember(ReferenceToArrayMember, "MaterialBindings", MaterialBindingType),
                                         DefineMember(ReferenceToArrayMember, "BoneBindings", BoneBindingType),
                                         DefineMember(VariantReferenceMember, "ExtendedData"),
                                         EndOfDefinition()};

// A target refers to a full vertex data record, so it has its own vertex type and count, which
// need not equal those of the mesh. The morph queries below return the data as stored and do not
// look at DataIsDeltas.
const data_type_definition MorphTargetType[] = {DefineMember(StringMember, "ScalarName"),
                                                DefineMember(ReferenceMember, "VertexData", VertexDataType),
                                                DefineMember(Int32Member, "DataIsDeltas"), EndOfDefinition()};

// A record with a single reference, so the mesh holds an array of these wrappers and not an array
// of bare references.
const data_type_definition MaterialBindingType[] = {DefineMember(ReferenceMember, "Material", MaterialType),
                                                    EndOfDefinition()};

const data_type_definition BoneBindingType[] = {
    DefineMember(StringMember, "BoneName"), DefineMember(Real32Member, "OBBMin", nullptr, 3),
    DefineMember(Real32Member, "OBBMax", nullptr, 3),
    DefineMember(ReferenceToArrayMember, "TriangleIndices", Int32Type), EndOfDefinition()};

// InitialPlacement is a whole transform embedded in the model, which accounts for more than half
// of the record's size.
const data_type_definition ModelType[] = {DefineMember(StringMember, "Name"),
                                          DefineMember(ReferenceMember, "Skeleton", SkeletonType),
                                          DefineMember(TransformMember, "InitialPlacement"),
                                          DefineMember(ReferenceToArrayMember, "MeshBindings", ModelMeshBindingType),
                                          DefineMember(VariantReferenceMember, "ExtendedData"),
                                          EndOfDefinition()};

const data_type_definition ModelMeshBindingType[] = {DefineMember(ReferenceMember, "Mesh", MeshType),
                                                     EndOfDefinition()};

// Track groups are reached by reference here and also from FileInfoType, so one group can be
// shared between both lists.
const data_type_definition AnimationType[] = {DefineMember(StringMember, "Name"),
                                              DefineMember(Real32Member, "Duration"),
                                              DefineMember(Real32Member, "TimeStep"),
                                              DefineMember(Real32Member, "Oversampling"),
                                              DefineMember(ArrayOfReferencesMember, "TrackGroups", TrackGroupType),
                                              EndOfDefinition()};

// TransformLODErrors is an array with its own count. The layout does not tie its length to that of
// TransformTracks.
const data_type_definition TrackGroupType[] = {
    DefineMember(StringMember, "Name"),
    DefineMember(ReferenceToArrayMember, "VectorTracks", VectorTrackType),
    DefineMember(ReferenceToArrayMember, "TransformTracks", TransformTrackType),
    DefineMember(ReferenceToArrayMember, "TransformLODErrors", Real32Type),
    DefineMember(ReferenceToArrayMember, "TextTracks", TextTrackType),
    DefineMember(TransformMember, "InitialPlacement"),
    DefineMember(Int32Member, "AccumulationFlags"),
    DefineMember(Real32Member, "LoopTranslation", nullptr, 3),
    DefineMember(ReferenceMember, "PeriodicLoop", PeriodicLoopType),
    DefineMember(VariantReferenceMember, "ExtendedData"),
    EndOfDefinition()};

// Dimension is kept beside the curve because Curve2Type itself has no member for it.
const data_type_definition VectorTrackType[] = {
    DefineMember(StringMember, "Name"), DefineMember(UInt32Member, "TrackKey"), DefineMember(Int32Member, "Dimension"),
    DefineMember(InlineMember, "ValueCurve", Curve2Type), EndOfDefinition()};

// The three curves are inline, so a track always has room for all of them, in the order
// orientation, position, scale and shear.
const data_type_definition TransformTrackType[] = {DefineMember(StringMember, "Name"),
                                                   DefineMember(Int32Member, "Flags"),
                                                   DefineMember(InlineMember, "OrientationCurve", Curve2Type),
                                                   DefineMember(InlineMember, "PositionCurve", Curve2Type),
                                                   DefineMember(InlineMember, "ScaleShearCurve", Curve2Type),
                                                   EndOfDefinition()};

const data_type_definition TextTrackType[] = {DefineMember(StringMember, "Name"),
                                              DefineMember(ReferenceToArrayMember, "Entries", TextTrackEntryType),
                                              EndOfDefinition()};

// A 4-byte time followed by a string reference; nothing in the table demands that entries be
// sorted by TimeStamp.
const data_type_definition TextTrackEntryType[] = {DefineMember(Real32Member, "TimeStamp"),
                                                   DefineMember(StringMember, "Text"), EndOfDefinition()};

// All members are floats: three single values and three vectors of 3, which makes 12 floats or 48
// bytes.
const data_type_definition PeriodicLoopType[] = {DefineMember(Real32Member, "Radius"),
                                                 DefineMember(Real32Member, "dAngle"),
                                                 DefineMember(Real32Member, "dZ"),
                                                 DefineMember(Real32Member, "BasisX", nullptr, 3),
                                                 DefineMember(Real32Member, "BasisY", nullptr, 3),
                                                 DefineMember(Real32Member, "Axis", nullptr, 3),
                                                 EndOfDefinition()};

// The curve itself lies behind a variant reference, so differently typed curve data fits in this
// member without changing the size of the records that embed it.
const data_type_definition Curve2Type[] = {DefineMember(VariantReferenceMember, "CurveData"), EndOfDefinition()};

// The records mirror their definitions exactly (checked member by member in the tests).
static_assert(sizeof(marrow_file_info) == 148);
// With 8-byte pointers and no padding this adds up as name 8, parent 4, transform 68, matrix 64,
// LOD error 4 and extended data 16. As 164 is not a multiple of 8, the record has to be packed;
// natural alignment would round it up.
static_assert(sizeof(bone) == 164);
// Name 8, four counted arrays at 12 each, placement 68, flags 4, translation 12, loop reference 8
// and extended data 16 make 164.
static_assert(sizeof(track_group) == 164);
// Name 8, skeleton reference 8, placement 68, mesh bindings 12 and extended data 16 make 112.
static_assert(sizeof(marrow_model) == 112);
// Name 8, flags 4 and three inline curves of 16 bytes each make 60. A build with 4-byte pointers
// would stop at these checks.
static_assert(sizeof(transform_track) == 60);

namespace {

// Every morph query passes through this range check. The count is already 0 for a null mesh or a
// missing array, so each index is then out of range and the result is null. With 3 targets, index
// 2 is the last accepted; 3 and -1 are logged and rejected.
const morph_target* MorphTarget(const marrow_mesh* Mesh, s32 Index) {
    s32 count = GetMeshMorphTargetCount(Mesh);
    if (Index < 0 || Index >= count) {
        // Square and round bracket show that the upper bound is excluded: index 3 of 3 prints
        // "MorphTargetIndex 3 is out of range [0, 3)".
        MarrowLogError(DataTypeLogMessage, "%s %d is out of range [0, %d)", "MorphTargetIndex", Index, count);
        return nullptr;
    }
    // No null test is needed at this point, since an index can only pass the check when both Mesh
    // and its MorphTargets array exist.
    return &Mesh->MorphTargets[Index];
}

// Folds a missing mesh and a mesh without topology into one null, so callers need a single test.
const tri_topology* Topology(const marrow_mesh* Mesh) { return Mesh ? Mesh->PrimaryTopology : nullptr; }

}  // namespace

// Also returns 0 when the array pointer is null or the stored count is negative, so a count of 4
// without an array reads as 0. MorphTarget relies on this before it indexes.
s32 GetMeshMorphTargetCount(const marrow_mesh* Mesh) {
    return Mesh && Mesh->MorphTargets && Mesh->MorphTargetCount > 0 ? Mesh->MorphTargetCount : 0;
}

s32 GetMeshTriangleGroupCount(const marrow_mesh* Mesh) {
    const tri_topology* topology = Topology(Mesh);
    // The stored count is returned as it is, without looking at the Groups pointer.
    return topology ? topology->GroupCount : 0;
}

// Points into the mesh's own topology, so the result is valid only as long as that data lives. Use
// GetMeshTriangleGroupCount as its bound.
const tri_material_group* GetMeshTriangleGroups(const marrow_mesh* Mesh) {
    const tri_topology* topology = Topology(Mesh);
    return topology ? topology->Groups : nullptr;
}

// Null means either no mesh, no primary vertex data or no type stored; the caller cannot tell
// these apart.
const data_type_definition* GetMeshVertexType(const marrow_mesh* Mesh) {
    return Mesh && Mesh->PrimaryVertexData ? Mesh->PrimaryVertexData->VertexType : nullptr;
}

s32 GetMeshVertexCount(const marrow_mesh* Mesh) {
    return Mesh && Mesh->PrimaryVertexData ? Mesh->PrimaryVertexData->VertexCount : 0;
}

// Returns the mesh's own vertex memory, not a copy. The pointer is not const even though Mesh is,
// so writes through it change the mesh. The element layout comes from GetMeshVertexType.
void* GetMeshVertices(const marrow_mesh* Mesh) {
    return Mesh && Mesh->PrimaryVertexData ? Mesh->PrimaryVertexData->Vertices : nullptr;
}

// Null has two sources: a bad index, which MorphTarget logs, and a target without vertex data,
// which stays silent.
const data_type_definition* GetMeshMorphVertexType(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    const morph_target* target = MorphTarget(Mesh, MorphTargetIndex);
    return target && target->VertexData ? target->VertexData->VertexType : nullptr;
}

// A 0 can mean an empty target as well as a bad index; compare the index with
// GetMeshMorphTargetCount first if the difference matters.
s32 GetMeshMorphVertexCount(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    const morph_target* target = MorphTarget(Mesh, MorphTargetIndex);
    return target && target->VertexData ? target->VertexData->VertexCount : 0;
}

// As with GetMeshVertices, this is the stored memory itself and writable. Its length is given by
// GetMeshMorphVertexCount for the same index.
void* GetMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    const morph_target* target = MorphTarget(Mesh, MorphTargetIndex);
    return target && target->VertexData ? target->VertexData->Vertices : nullptr;
}

// Zero or one bone binding counts as rigid, two or more do not. A null mesh also answers true, so
// this is no test for a mesh being present.
bool MeshIsRigid(const marrow_mesh* Mesh) { return !Mesh || Mesh->BoneBindingCount < 2; }

// The 32-bit array wins when its count is nonzero, even if 16-bit indices are stored too. With
// IndexCount 0 and Index16Count 36 the result is 36. GetMeshBytesPerIndex and GetMeshIndices make
// the same choice, and the three must stay in step or callers would read with the wrong width.
s32 GetMeshIndexCount(const marrow_mesh* Mesh) {
    const tri_topology* topology = Topology(Mesh);
    if (!topology) {
        return 0;
    }
    return topology->IndexCount != 0 ? topology->IndexCount : topology->Index16Count;
}

// Integer division drops an incomplete triangle: 36 indices give 12, and 38 also give 12.
s32 GetMeshTriangleCount(const marrow_mesh* Mesh) { return GetMeshIndexCount(Mesh) / 3; }

s32 GetMeshBytesPerIndex(const marrow_mesh* Mesh) {
    const tri_topology* topology = Topology(Mesh);
    if (!topology) {
        return 0;
    }
    // Gives 4 or 2 for the array that GetMeshIndexCount counted, and 0 when both counts are zero,
    // so guard before dividing by it.
    return topology->IndexCount != 0 ? 4 : topology->Index16Count != 0 ? 2 : 0;
}

// With both counts at zero this returns the Indices16 pointer as stored, which need not be null.
// Decide by the count whether there is anything to read.
const void* GetMeshIndices(const marrow_mesh* Mesh) {
    const tri_topology* topology = Topology(Mesh);
    if (!topology) {
        return nullptr;
    }
    // The two arrays have different element types, so both sides are cast to const void* to give
    // the conditional one common type.
    return topology->IndexCount != 0 ? static_cast<const void*>(topology->Indices)
                                     : static_cast<const void*>(topology->Indices16);
}

}  // namespace marrow

// Stores the address of the table, not a copy, so MarrowBoneType and marrow::BoneType compare
// equal. A const variable at namespace scope has internal linkage in C++ unless it was declared
// extern before, so each name needs such a declaration to be visible elsewhere.
#define MARROW_EXPORT_TYPE(Name) const marrow_data_type_definition* const Marrow##Name = marrow::Name;
// A new table gets its global name only when a line is added to this list.
MARROW_EXPORT_TYPE(FileInfoType)
MARROW_EXPORT_TYPE(ArtToolInfoType)
MARROW_EXPORT_TYPE(ExporterInfoType)
MARROW_EXPORT_TYPE(TextureType)
MARROW_EXPORT_TYPE(PixelLayoutType)
MARROW_EXPORT_TYPE(TextureImageType)
MARROW_EXPORT_TYPE(TextureMIPLevelType)
MARROW_EXPORT_TYPE(MaterialType)
MARROW_EXPORT_TYPE(MaterialMapType)
MARROW_EXPORT_TYPE(SkeletonType)
MARROW_EXPORT_TYPE(BoneType)
MARROW_EXPORT_TYPE(VertexDataType)
MARROW_EXPORT_TYPE(VertexAnnotationSetType)
MARROW_EXPORT_TYPE(TriTopologyType)
MARROW_EXPORT_TYPE(TriMaterialGroupType)
MARROW_EXPORT_TYPE(TriAnnotationSetType)
MARROW_EXPORT_TYPE(MeshType)
MARROW_EXPORT_TYPE(MorphTargetType)
MARROW_EXPORT_TYPE(MaterialBindingType)
MARROW_EXPORT_TYPE(BoneBindingType)
MARROW_EXPORT_TYPE(ModelType)
MARROW_EXPORT_TYPE(ModelMeshBindingType)
MARROW_EXPORT_TYPE(AnimationType)
MARROW_EXPORT_TYPE(TrackGroupType)
MARROW_EXPORT_TYPE(VectorTrackType)
MARROW_EXPORT_TYPE(TransformTrackType)
MARROW_EXPORT_TYPE(TextTrackType)
MARROW_EXPORT_TYPE(TextTrackEntryType)
MARROW_EXPORT_TYPE(PeriodicLoopType)
MARROW_EXPORT_TYPE(Curve2Type)
MARROW_EXPORT_TYPE(StringType)
MARROW_EXPORT_TYPE(Int16Type)
MARROW_EXPORT_TYPE(Int32Type)
MARROW_EXPORT_TYPE(UInt8Type)
MARROW_EXPORT_TYPE(UInt16Type)
MARROW_EXPORT_TYPE(UInt32Type)
MARROW_EXPORT_TYPE(Real32Type)
MARROW_EXPORT_TYPE(TripleType)
MARROW_EXPORT_TYPE(QuadType)
MARROW_EXPORT_TYPE(TransformType)
MARROW_EXPORT_TYPE(Matrix4x4Type)
MARROW_EXPORT_TYPE(EmptyType)
#undef MARROW_EXPORT_TYPE

s32 MarrowGetMeshMorphTargetCount(const marrow_mesh* Mesh) { return marrow::GetMeshMorphTargetCount(Mesh); }
s32 MarrowGetMeshTriangleGroupCount(const marrow_mesh* Mesh) { return marrow::GetMeshTriangleGroupCount(Mesh); }
// The group records keep their marrow type here, so callers see the same layout as code inside the
// namespace.
const marrow::tri_material_group* MarrowGetMeshTriangleGroups(const marrow_mesh* Mesh) {
    return marrow::GetMeshTriangleGroups(Mesh);
}
const marrow_data_type_definition* MarrowGetMeshVertexType(const marrow_mesh* Mesh) {
    return marrow::GetMeshVertexType(Mesh);
}
s32 MarrowGetMeshVertexCount(const marrow_mesh* Mesh) { return marrow::GetMeshVertexCount(Mesh); }
void* MarrowGetMeshVertices(const marrow_mesh* Mesh) { return marrow::GetMeshVertices(Mesh); }
// An index out of range is still logged on this path, because the check sits in the helper behind
// the inner function.
const marrow_data_type_definition* MarrowGetMeshMorphVertexType(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    return marrow::GetMeshMorphVertexType(Mesh, MorphTargetIndex);
}
s32 MarrowGetMeshMorphVertexCount(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    return marrow::GetMeshMorphVertexCount(Mesh, MorphTargetIndex);
}
void* MarrowGetMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex) {
    return marrow::GetMeshMorphVertices(Mesh, MorphTargetIndex);
}
// Yields 1 for a null mesh, following the inner function.
s32 MarrowMeshIsRigid(const marrow_mesh* Mesh) { return marrow::MeshIsRigid(Mesh) ? 1 : 0; }
s32 MarrowGetMeshIndexCount(const marrow_mesh* Mesh) { return marrow::GetMeshIndexCount(Mesh); }
s32 MarrowGetMeshTriangleCount(const marrow_mesh* Mesh) { return marrow::GetMeshTriangleCount(Mesh); }
s32 MarrowGetMeshBytesPerIndex(const marrow_mesh* Mesh) { return marrow::GetMeshBytesPerIndex(Mesh); }
// The result has no element type; read it with the width from MarrowGetMeshBytesPerIndex and stop
// at MarrowGetMeshIndexCount. For 2 bytes and 36 indices that is 72 bytes.
const void* MarrowGetMeshIndices(const marrow_mesh* Mesh) { return marrow::GetMeshIndices(Mesh); }
