/*
 * Gathers the definition tables of the stored structures into one constant array and publishes its
 * address under a global name, so a caller can look them up by number or name.
 */
#include "animation_format/MarrowDefinedTypes.h"

namespace marrow {

// The bound counts the closing record, so a new entry needs DefinedTypeCount raised too.
// Identifiers run one ahead of the index: DefinedTypes[9] holds 10, skeleton.
const defined_type DefinedTypes[DefinedTypeCount + 1] = {
    {1, "file_info", FileInfoType},
    {2, "art_tool_info", ArtToolInfoType},
    {3, "exporter_info", ExporterInfoType},
    {4, "texture", TextureType},
    {5, "pixel_layout", PixelLayoutType},
    {6, "texture_image", TextureImageType},
    {7, "texture_mip_level", TextureMIPLevelType},
    {8, "material", MaterialType},
    {9, "material_map", MaterialMapType},
    {10, "skeleton", SkeletonType},
    {11, "bone", BoneType},
    {12, "vertex_data", VertexDataType},
    {13, "vertex_annotation_set", VertexAnnotationSetType},
    {14, "tri_topology", TriTopologyType},
    {15, "tri_material_group", TriMaterialGroupType},
    {16, "tri_annotation_set", TriAnnotationSetType},
    {17, "mesh", MeshType},
    {18, "morph_target", MorphTargetType},
    {19, "material_binding", MaterialBindingType},
    {20, "bone_binding", BoneBindingType},
    {21, "model", ModelType},
    {22, "model_mesh_binding", ModelMeshBindingType},
    {23, "animation", AnimationType},
    {24, "track_group", TrackGroupType},
    {25, "vector_track", VectorTrackType},
    {26, "transform_track", TransformTrackType},
    {27, "text_track", TextTrackType},
    {28, "text_track_entry", TextTrackEntryType},
    {29, "periodic_loop", PeriodicLoopType},
    {30, "curve2", Curve2Type},
    {0, nullptr, nullptr},
};

}  // namespace marrow

// The pointer carries no length, so a walk stops at the null Name. The header's extern declaration
// gives this const external linkage.
const marrow::defined_type* const MarrowDefinedTypes = marrow::DefinedTypes;
