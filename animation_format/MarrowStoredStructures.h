/*
 * Gives C++ types to the object tree of a loaded file, so code can follow it by plain member
 * access. The root record, marrow_file_info, holds pairs of a count and an array of references to
 * the top-level objects; those in turn point at each other, as when a model names its skeleton and
 * meshes, or an animation its track groups. Small parts such as bones, groups and tracks lie in
 * contiguous arrays of records instead. The definitions declared after the records describe the
 * same members to code that works without the C++ types. The mesh accessors at the end read vertex
 * and index data through one marrow_mesh.
 */
#pragma once
// The stored structures of a file's object tree, in this platform's layout,
// and the definitions that describe them. Loaded sections are used in place,
// so each record holds exactly the members of its definition, in order, with
// no gaps: pointers are 8 bytes and may sit at any 4-byte offset (pack 4).
// Member names in the definitions are part of the format (trees written with
// another layout are matched by name).
#include "animation_format/MarrowDataType.h"

namespace marrow {

#pragma pack(push, 4)
// One slot of an array of references; slots may be only 4-byte aligned.
template <typename T>
struct reference_slot {
    // As a member under pack 4 the pointer needs only 4-byte alignment, while indexing a plain T**
    // would let the compiler assume 8. The size stays 8 bytes, so slot i starts at byte 8 * i.
    T* Object;
    // Returns the pointer by value, so no reference to a possibly misaligned pointer is formed. A
    // null slot comes back as null, and the caller has to test it, as FindTrackGroupForModel does.
    operator T*() const { return Object; }
    T* operator->() const { return Object; }
};
#pragma pack(pop)

// The records point at each other across both namespaces, and a pointer needs no more than a
// declared name, so these declarations free the definitions below from any order. A record
// embedded by value, such as pixel_layout in texture, must still be defined before its user.
struct art_tool_info;
struct exporter_info;
struct texture;
struct pixel_layout;
struct texture_image;
struct texture_mip_level;
struct material_map;
struct skeleton;
struct bone;
struct vertex_annotation_set;
struct tri_topology;
struct tri_material_group;
struct tri_annotation_set;
struct morph_target;
struct material_binding;
struct bone_binding;
struct model_mesh_binding;
struct track_group;
struct vector_track;
struct transform_track;
struct text_track;
struct text_track_entry;
struct periodic_loop;

}  // namespace marrow

struct marrow_material;
struct marrow_vertex_data;
struct marrow_mesh;
struct marrow_model;
struct marrow_animation;

#pragma pack(push, 4)

// Pack 4 decides the offsets here. The three leading pointers fill bytes 0 to 23, TextureCount
// takes 24 to 27, and Textures starts at 28; default alignment would insert 4 bytes and move it to
// 32, after which every later member would be read from the wrong place.
struct marrow_file_info {
    marrow::art_tool_info* ArtToolInfo;
    marrow::exporter_info* ExporterInfo;
    char* FromFileName;
    s32 TextureCount;
    marrow::reference_slot<marrow::texture>* Textures;
    s32 MaterialCount;
    marrow::reference_slot<marrow_material>* Materials;
    s32 SkeletonCount;
    marrow::reference_slot<marrow::skeleton>* Skeletons;
    s32 VertexDataCount;
    marrow::reference_slot<marrow_vertex_data>* VertexDatas;
    s32 TriTopologyCount;
    marrow::reference_slot<marrow::tri_topology>* TriTopologies;
    s32 MeshCount;
    marrow::reference_slot<marrow_mesh>* Meshes;
    s32 ModelCount;
    marrow::reference_slot<marrow_model>* Models;
    s32 TrackGroupCount;
    marrow::reference_slot<marrow::track_group>* TrackGroups;
    s32 AnimationCount;
    marrow::reference_slot<marrow_animation>* Animations;
    marrow::variant ExtendedData;
};

namespace marrow {

struct art_tool_info {
    // One pointer, three integers and thirteen floats take 8 + 12 + 52 = 72 bytes, so ExtendedData
    // starts at byte 72. Adding or reordering a member here moves it and has to go along with the
    // definition.
    char* FromArtToolName;
    s32 ArtToolMajorRevision;
    s32 ArtToolMinorRevision;
    s32 ArtToolPointerSize;
    f32 UnitsPerMeter;
    f32 Origin[3];
    f32 RightVector[3];
    f32 UpVector[3];
    f32 BackVector[3];
    variant ExtendedData;
};

struct exporter_info {
    char* ExporterName;
    s32 ExporterMajorRevision;
    s32 ExporterMinorRevision;
    s32 ExporterCustomization;
    s32 ExporterBuildNumber;
    variant ExtendedData;
};

struct pixel_layout {
    s32 BytesPerPixel;
    s32 ShiftForComponent[4];
    s32 BitsForComponent[4];
};

struct texture {
    char* FromFileName;
    s32 TextureType;
    s32 Width;
    s32 Height;
    s32 Encoding;
    s32 SubFormat;
    // Embedded, not pointed to: nine 32-bit values cover bytes 28 to 63, and ImageCount follows at
    // 64. A change to pixel_layout therefore changes the layout of texture as well.
    pixel_layout Layout;
    s32 ImageCount;
    // An array of the records themselves, unlike the arrays of reference_slot in the root.
    // Stepping relies on the packed size: a texture_image is 4 + 8 = 12 bytes, where default
    // alignment would make it 16.
    texture_image* Images;
    variant ExtendedData;
};

struct texture_image {
    s32 MIPLevelCount;
    texture_mip_level* MIPLevels;
};

struct texture_mip_level {
    s32 Stride;
    s32 PixelByteCount;
    u8* PixelBytes;
};

}  // namespace marrow

struct marrow_material {
    char* Name;
    s32 MapCount;
    // Each map refers to another marrow_material, so materials form a graph. The types rule out
    // neither sharing nor cycles, so a recursive walk needs its own way to stop.
    marrow::material_map* Maps;
    marrow::texture* Texture;
    marrow::variant ExtendedData;
};

namespace marrow {

struct material_map {
    char* Usage;
    marrow_material* Map;
};

struct skeleton {
    char* Name;
    s32 BoneCount;
    bone* Bones;
    s32 LODType;
    variant ExtendedData;
};

struct bone {
    char* Name;
    s32 ParentIndex;      // index in the skeleton's Bones, -1 for a root
    // Stored inline, so the size of transform is part of the step from one bone to the next in
    // Bones.
    transform Transform;  // relative to the parent
    f32 InverseWorldTransform[16];
    f32 LODError;
    variant ExtendedData;
};

}  // namespace marrow

struct marrow_vertex_data {
    const marrow_data_type_definition* VertexType;  // "Vertices": definition, count, array
    s32 VertexCount;
    // Untyped because the vertex layout is known only at run time: the size of one vertex and the
    // place of its members have to come from VertexType, not from a C++ type.
    void* Vertices;
    s32 VertexComponentNameCount;
    marrow::reference_slot<char>* VertexComponentNames;
    s32 VertexAnnotationSetCount;
    marrow::vertex_annotation_set* VertexAnnotationSets;
};

namespace marrow {

struct vertex_annotation_set {
    char* Name;
    const data_type_definition* VertexAnnotationType;
    // The annotations and the index array each carry a count of their own, so neither length may
    // be taken for the other when bounding an access.
    s32 VertexAnnotationCount;
    void* VertexAnnotations;
    s32 IndicesMapFromVertexToAnnotation;
    s32 VertexAnnotationIndexCount;
    s32* VertexAnnotationIndices;
};

struct tri_material_group {
    s32 MaterialIndex;
    s32 TriFirst;
    s32 TriCount;
};

struct tri_topology {
    // Nine pairs of count and pointer, 9 * 12 = 108 bytes in all. Every array has its own count,
    // so a reader should check the pair it uses and not infer one length from another.
    s32 GroupCount;
    tri_material_group* Groups;
    s32 IndexCount;
    s32* Indices;
    s32 Index16Count;
    // The elements are signed. A 16-bit pattern standing for 40000 reads as -25536 here, so
    // indices above 32767 have to be widened through an unsigned 16-bit type.
    s16* Indices16;
    s32 VertexToVertexCount;
    s32* VertexToVertexMap;
    s32 VertexToTriangleCount;
    s32* VertexToTriangleMap;
    s32 SideToNeighborCount;
    s32* SideToNeighborMap;
    s32 BonesForTriangleCount;
    s32* BonesForTriangle;
    s32 TriangleToBoneCount;
    s32* TriangleToBoneIndices;
    s32 TriAnnotationSetCount;
    tri_annotation_set* TriAnnotationSets;
};

struct tri_annotation_set {
    // The same 44-byte shape as vertex_annotation_set but with other member names. Since names
    // take part in matching, the two records need separate definitions.
    char* Name;
    const data_type_definition* TriAnnotationType;
    s32 TriAnnotationCount;
    void* TriAnnotations;
    s32 IndicesMapFromTriToAnnotation;
    s32 TriAnnotationIndexCount;
    s32* TriAnnotationIndices;
};

struct morph_target {
    char* ScalarName;
    marrow_vertex_data* VertexData;
    // Kept at 32 bits: the record is 8 + 8 + 4 = 20 bytes, and a one-byte bool would change the
    // step through MorphTargets.
    s32 DataIsDeltas;
};

struct material_binding {
    marrow_material* Material;
};

struct bone_binding {
    // The bone is given by name and not by index or pointer, so using a binding takes a lookup in
    // a skeleton.
    char* BoneName;
    f32 OBBMin[3];
    f32 OBBMax[3];
    s32 TriangleCount;
    s32* TriangleIndices;
};

}  // namespace marrow

struct marrow_mesh {
    char* Name;
    // This and PrimaryTopology may be null. Code that reads the members directly has to test for
    // that itself, which the accessors below spare their callers.
    marrow_vertex_data* PrimaryVertexData;
    s32 MorphTargetCount;
    marrow::morph_target* MorphTargets;
    marrow::tri_topology* PrimaryTopology;
    s32 MaterialBindingCount;
    marrow::material_binding* MaterialBindings;
    s32 BoneBindingCount;
    marrow::bone_binding* BoneBindings;
    marrow::variant ExtendedData;
};

struct marrow_model {
    char* Name;
    marrow::skeleton* Skeleton;
    marrow::transform InitialPlacement;
    s32 MeshBindingCount;
    marrow::model_mesh_binding* MeshBindings;
    marrow::variant ExtendedData;
};

struct marrow_animation {
    char* Name;
    f32 Duration;
    f32 TimeStep;
    f32 Oversampling;
    // The same track groups can also be listed in the root's TrackGroups, so code that changes one
    // through an animation may be changing an object reached by other paths.
    s32 TrackGroupCount;
    marrow::reference_slot<marrow::track_group>* TrackGroups;
};

namespace marrow {

struct model_mesh_binding {
    marrow_mesh* Mesh;
};

// A curve: the variant's definition names the stored format.
struct curve2 {
    // The whole curve is one variant, so tracks keep a fixed size whatever format the curve has.
    // The data can be interpreted only after looking at the variant's definition, which is why the
    // sampler goes through the Curve functions.
    variant CurveData;
};

struct vector_track {
    char* Name;
    u32 TrackKey;
    s32 Dimension;
    curve2 ValueCurve;
};

// The curves stand in the order orientation, position, scale/shear.
struct transform_track {
    char* Name;
    s32 Flags;
    // This stored order differs from the one the sampler uses for its windows and index, which is
    // position, orientation, scale/shear. Refer to the curves by member name, not by position.
    curve2 OrientationCurve;
    curve2 PositionCurve;
    curve2 ScaleShearCurve;
};

struct text_track_entry {
    // A float and a pointer pack into 12 bytes, which is the step through Entries.
    f32 TimeStamp;
    char* Text;
};

struct text_track {
    char* Name;
    s32 EntryCount;
    text_track_entry* Entries;
};

struct periodic_loop {
    f32 Radius;
    f32 dAngle;
    f32 dZ;
    f32 BasisX[3];
    f32 BasisY[3];
    f32 Axis[3];
};

struct track_group {
    char* Name;
    s32 VectorTrackCount;
    vector_track* VectorTracks;
    s32 TransformTrackCount;
    transform_track* TransformTracks;
    // A separate count from TransformTrackCount; nothing in the record ties the two lengths
    // together.
    s32 TransformLODErrorCount;
    f32* TransformLODErrors;
    s32 TextTrackCount;
    text_track* TextTracks;
    transform InitialPlacement;
    s32 AccumulationFlags;
    f32 LoopTranslation[3];
    // A pointer without a count: it leads to a single record of twelve floats, 48 bytes, not to an
    // array.
    periodic_loop* PeriodicLoop;
    variant ExtendedData;
};

}  // namespace marrow

#pragma pack(pop)

namespace marrow {

// Element definitions of arrays.
extern const data_type_definition StringType[];
// Declared without a bound, so sizeof cannot give the number of entries here; code that walks a
// definition has to find its end from the entries.
extern const data_type_definition Int16Type[];
extern const data_type_definition Int32Type[];
extern const data_type_definition UInt8Type[];
extern const data_type_definition UInt16Type[];
extern const data_type_definition UInt32Type[];
extern const data_type_definition Real32Type[];
extern const data_type_definition TripleType[];
extern const data_type_definition QuadType[];
extern const data_type_definition TransformType[];
extern const data_type_definition Matrix4x4Type[];
extern const data_type_definition EmptyType[];

// The tree.
extern const data_type_definition FileInfoType[];
// A record above and its definition have to change together, in member order, names and types. The
// compiler does not compare the two.
extern const data_type_definition ArtToolInfoType[];
extern const data_type_definition ExporterInfoType[];
extern const data_type_definition TextureType[];
extern const data_type_definition PixelLayoutType[];
extern const data_type_definition TextureImageType[];
extern const data_type_definition TextureMIPLevelType[];
extern const data_type_definition MaterialType[];
extern const data_type_definition MaterialMapType[];
extern const data_type_definition SkeletonType[];
extern const data_type_definition BoneType[];
extern const data_type_definition VertexDataType[];
extern const data_type_definition VertexAnnotationSetType[];
extern const data_type_definition TriTopologyType[];
extern const data_type_definition TriMaterialGroupType[];
extern const data_type_definition TriAnnotationSetType[];
extern const data_type_definition MeshType[];
extern const data_type_definition MorphTargetType[];
extern const data_type_definition MaterialBindingType[];
extern const data_type_definition BoneBindingType[];
extern const data_type_definition ModelType[];
extern const data_type_definition ModelMeshBindingType[];
extern const data_type_definition AnimationType[];
extern const data_type_definition TrackGroupType[];
extern const data_type_definition VectorTrackType[];
extern const data_type_definition TransformTrackType[];
extern const data_type_definition TextTrackType[];
extern const data_type_definition TextTrackEntryType[];
extern const data_type_definition PeriodicLoopType[];
extern const data_type_definition Curve2Type[];

// Mesh accessors; a mesh without primary vertex data or topology reads as empty.
s32 GetMeshMorphTargetCount(const marrow_mesh* Mesh);
s32 GetMeshTriangleGroupCount(const marrow_mesh* Mesh);
const tri_material_group* GetMeshTriangleGroups(const marrow_mesh* Mesh);
const data_type_definition* GetMeshVertexType(const marrow_mesh* Mesh);
s32 GetMeshVertexCount(const marrow_mesh* Mesh);
// Untyped for the same reason as the Vertices member: pair it with GetMeshVertexType and
// GetMeshVertexCount of the same mesh.
void* GetMeshVertices(const marrow_mesh* Mesh);
// Morph target accessors log a range error and give null or 0 for a bad index.
const data_type_definition* GetMeshMorphVertexType(const marrow_mesh* Mesh, s32 MorphTargetIndex);
s32 GetMeshMorphVertexCount(const marrow_mesh* Mesh, s32 MorphTargetIndex);
void* GetMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex);
bool MeshIsRigid(const marrow_mesh* Mesh);
// 32-bit indices win over 16-bit ones when both are present.
s32 GetMeshIndexCount(const marrow_mesh* Mesh);
s32 GetMeshTriangleCount(const marrow_mesh* Mesh);
s32 GetMeshBytesPerIndex(const marrow_mesh* Mesh);
// The pointer carries no element width, so take GetMeshBytesPerIndex from the same mesh before
// reading through it.
const void* GetMeshIndices(const marrow_mesh* Mesh);

}  // namespace marrow

// Exported pointers to the definitions.
extern const marrow_data_type_definition* const MarrowFileInfoType;
// The pointers themselves are const, and a const variable at namespace scope has internal linkage
// in C++ unless declared extern. The file defining them therefore needs these declarations in
// view.
extern const marrow_data_type_definition* const MarrowArtToolInfoType;
extern const marrow_data_type_definition* const MarrowExporterInfoType;
extern const marrow_data_type_definition* const MarrowTextureType;
extern const marrow_data_type_definition* const MarrowPixelLayoutType;
extern const marrow_data_type_definition* const MarrowTextureImageType;
extern const marrow_data_type_definition* const MarrowTextureMIPLevelType;
extern const marrow_data_type_definition* const MarrowMaterialType;
extern const marrow_data_type_definition* const MarrowMaterialMapType;
extern const marrow_data_type_definition* const MarrowSkeletonType;
extern const marrow_data_type_definition* const MarrowBoneType;
extern const marrow_data_type_definition* const MarrowVertexDataType;
extern const marrow_data_type_definition* const MarrowVertexAnnotationSetType;
extern const marrow_data_type_definition* const MarrowTriTopologyType;
extern const marrow_data_type_definition* const MarrowTriMaterialGroupType;
extern const marrow_data_type_definition* const MarrowTriAnnotationSetType;
extern const marrow_data_type_definition* const MarrowMeshType;
extern const marrow_data_type_definition* const MarrowMorphTargetType;
extern const marrow_data_type_definition* const MarrowMaterialBindingType;
extern const marrow_data_type_definition* const MarrowBoneBindingType;
extern const marrow_data_type_definition* const MarrowModelType;
extern const marrow_data_type_definition* const MarrowModelMeshBindingType;
extern const marrow_data_type_definition* const MarrowAnimationType;
extern const marrow_data_type_definition* const MarrowTrackGroupType;
extern const marrow_data_type_definition* const MarrowVectorTrackType;
extern const marrow_data_type_definition* const MarrowTransformTrackType;
extern const marrow_data_type_definition* const MarrowTextTrackType;
extern const marrow_data_type_definition* const MarrowTextTrackEntryType;
extern const marrow_data_type_definition* const MarrowPeriodicLoopType;
extern const marrow_data_type_definition* const MarrowCurve2Type;
extern const marrow_data_type_definition* const MarrowStringType;
extern const marrow_data_type_definition* const MarrowInt16Type;
extern const marrow_data_type_definition* const MarrowInt32Type;
extern const marrow_data_type_definition* const MarrowUInt8Type;
extern const marrow_data_type_definition* const MarrowUInt16Type;
extern const marrow_data_type_definition* const MarrowUInt32Type;
extern const marrow_data_type_definition* const MarrowReal32Type;
extern const marrow_data_type_definition* const MarrowTripleType;
extern const marrow_data_type_definition* const MarrowQuadType;
extern const marrow_data_type_definition* const MarrowTransformType;
extern const marrow_data_type_definition* const MarrowMatrix4x4Type;
extern const marrow_data_type_definition* const MarrowEmptyType;

// Exported mesh accessors (booleans as 0 or 1).
s32 MarrowGetMeshMorphTargetCount(const marrow_mesh* Mesh);
s32 MarrowGetMeshTriangleGroupCount(const marrow_mesh* Mesh);
const marrow::tri_material_group* MarrowGetMeshTriangleGroups(const marrow_mesh* Mesh);
const marrow_data_type_definition* MarrowGetMeshVertexType(const marrow_mesh* Mesh);
s32 MarrowGetMeshVertexCount(const marrow_mesh* Mesh);
void* MarrowGetMeshVertices(const marrow_mesh* Mesh);
const marrow_data_type_definition* MarrowGetMeshMorphVertexType(const marrow_mesh* Mesh, s32 MorphTargetIndex);
s32 MarrowGetMeshMorphVertexCount(const marrow_mesh* Mesh, s32 MorphTargetIndex);
void* MarrowGetMeshMorphVertices(const marrow_mesh* Mesh, s32 MorphTargetIndex);
s32 MarrowMeshIsRigid(const marrow_mesh* Mesh);
s32 MarrowGetMeshIndexCount(const marrow_mesh* Mesh);
s32 MarrowGetMeshTriangleCount(const marrow_mesh* Mesh);
s32 MarrowGetMeshBytesPerIndex(const marrow_mesh* Mesh);
const void* MarrowGetMeshIndices(const marrow_mesh* Mesh);
