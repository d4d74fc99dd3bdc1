// Stored structures: the records match their definitions in this
// platform's layout and give the console's sizes and offsets with 32-bit
// pointers; the mesh accessors; and a sample trainer file that survives
// writing and reading in both layouts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/writer/MarrowAnimationSamples.h"
#include "tests/animation_format/MarrowTestSupport.h"

namespace {

using namespace marrow;

// Offset of a named member in a layout of the given pointer size.
s32 OffsetOf(const data_type_definition* Type, const char* Name, s32 PointerBits) {
    // Walks the definition up to its EndMember terminator and adds up the sizes of the members
    // before the match. It adds no alignment padding, so the host offsets agree only where the
    // compiled structs hold no gap that the definition leaves out.
    s32 offset = 0;
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        // A member may have no name, so the pointer is tested before strcmp reads it. The first
        // match wins.
        if (member->Name && std::strcmp(member->Name, Name) == 0) {
            return offset;
        }
        // An inline member takes up the full size of the type it refers to, worked out for the
        // same pointer size. The size of other members comes from their member type alone.
        s32 unit = member->Type == InlineMember ? GetTotalObjectSizePlatform(member->ReferenceType, PointerBits)
                                                : GetMemberUnitSizePlatform(member->Type, PointerBits);
        // A member can be a fixed array, so its unit size is multiplied by its width: a 4-byte
        // unit with width 3 moves the offset on by 12.
        offset += unit * GetMemberArrayWidth(*member);
    }
    // No table row expects -1, so a misspelled or missing member name fails the comparison instead
    // of passing as offset 0.
    return -1;
}

// One row of the size table. Size32 is a written-out number that pins the 32-bit layout, while
// HostSize comes from sizeof and so follows the compiled struct.
struct structure_case {
    const char* Name;
    const data_type_definition* Type;
    s32 Size32;
    std::size_t HostSize;
};

TEST(MarrowStoredStructures, SizesInBothLayouts) {
    // The 32-bit sizes can be checked against the offset table below. For example, transform_track
    // has its last curve at 24 and a curve2 takes 8 bytes, which gives 32. When a struct gains a
    // member, its definition and its row here must change with it.
    const structure_case cases[] = {
        {"file_info", FileInfoType, 92, sizeof(marrow_file_info)},
        {"art_tool_info", ArtToolInfoType, 76, sizeof(art_tool_info)},
        {"exporter_info", ExporterInfoType, 28, sizeof(exporter_info)},
        {"texture", TextureType, 76, sizeof(texture)},
        {"pixel_layout", PixelLayoutType, 36, sizeof(pixel_layout)},
        {"texture_image", TextureImageType, 8, sizeof(texture_image)},
        {"texture_mip_level", TextureMIPLevelType, 12, sizeof(texture_mip_level)},
        {"material", MaterialType, 24, sizeof(marrow_material)},
        {"material_map", MaterialMapType, 8, sizeof(material_map)},
        {"skeleton", SkeletonType, 24, sizeof(skeleton)},
        {"bone", BoneType, 152, sizeof(bone)},
        {"vertex_data", VertexDataType, 28, sizeof(marrow_vertex_data)},
        {"vertex_annotation_set", VertexAnnotationSetType, 28, sizeof(vertex_annotation_set)},
        {"tri_topology", TriTopologyType, 72, sizeof(tri_topology)},
        {"tri_material_group", TriMaterialGroupType, 12, sizeof(tri_material_group)},
        {"tri_annotation_set", TriAnnotationSetType, 28, sizeof(tri_annotation_set)},
        {"mesh", MeshType, 44, sizeof(marrow_mesh)},
        {"morph_target", MorphTargetType, 12, sizeof(morph_target)},
        {"material_binding", MaterialBindingType, 4, sizeof(material_binding)},
        {"bone_binding", BoneBindingType, 36, sizeof(bone_binding)},
        {"model", ModelType, 92, sizeof(marrow_model)},
        {"model_mesh_binding", ModelMeshBindingType, 4, sizeof(model_mesh_binding)},
        {"animation", AnimationType, 24, sizeof(marrow_animation)},
        {"track_group", TrackGroupType, 132, sizeof(track_group)},
        {"vector_track", VectorTrackType, 20, sizeof(vector_track)},
        {"transform_track", TransformTrackType, 32, sizeof(transform_track)},
        {"text_track", TextTrackType, 12, sizeof(text_track)},
        {"text_track_entry", TextTrackEntryType, 8, sizeof(text_track_entry)},
        {"periodic_loop", PeriodicLoopType, 48, sizeof(periodic_loop)},
        {"curve2", Curve2Type, 8, sizeof(curve2)},
        {"DaKeyframes32f", CurveDataDaKeyframes32fType, 12, sizeof(curve_data_da_keyframes32f)},
        {"DaK32fC32f", CurveDataDaK32fC32fType, 20, sizeof(curve_data_da_k32f_c32f)},
        {"DaIdentity", CurveDataDaIdentityType, 4, sizeof(curve_data_da_identity)},
        {"DaConstant32f", CurveDataDaConstant32fType, 12, sizeof(curve_data_da_constant32f)},
        {"D3Constant32f", CurveDataD3Constant32fType, 16, sizeof(curve_data_d3_constant32f)},
        {"D4Constant32f", CurveDataD4Constant32fType, 20, sizeof(curve_data_d4_constant32f)},
        {"DaK16uC16u", CurveDataDaK16uC16uType, 20, sizeof(curve_data_da_k16u_c16u)},
        {"DaK8uC8u", CurveDataDaK8uC8uType, 20, sizeof(curve_data_da_k8u_c8u)},
        {"D4nK16uC15u", CurveDataD4nK16uC15uType, 16, sizeof(curve_data_d4n_k16u_c15u)},
        {"D4nK8uC7u", CurveDataD4nK8uC7uType, 16, sizeof(curve_data_d4n_k8u_c7u)},
        {"D3K16uC16u", CurveDataD3K16uC16uType, 36, sizeof(curve_data_d3_k16u_c16u)},
        {"D3K8uC8u", CurveDataD3K8uC8uType, 36, sizeof(curve_data_d3_k8u_c8u)},
        {"D9I1K16uC16u", CurveDataD9I1K16uC16uType, 20, sizeof(curve_data_d9i1_k16u_c16u)},
        {"D9I3K16uC16u", CurveDataD9I3K16uC16uType, 36, sizeof(curve_data_d9i3_k16u_c16u)},
        {"D9I1K8uC8u", CurveDataD9I1K8uC8uType, 20, sizeof(curve_data_d9i1_k8u_c8u)},
        {"D9I3K8uC8u", CurveDataD9I3K8uC8uType, 36, sizeof(curve_data_d9i3_k8u_c8u)},
        {"D3I1K32fC32f", CurveDataD3I1K32fC32fType, 36, sizeof(curve_data_d3i1_k32f_c32f)},
        {"D3I1K16uC16u", CurveDataD3I1K16uC16uType, 36, sizeof(curve_data_d3i1_k16u_c16u)},
        {"D3I1K8uC8u", CurveDataD3I1K8uC8uType, 36, sizeof(curve_data_d3i1_k8u_c8u)},
    };
    for (const structure_case& c : cases) {
        EXPECT_EQ(GetTotalObjectSizePlatform(c.Type, 32), c.Size32) << c.Name;
        // Comparing the 64-bit size with sizeof assumes that this test is built with 8-byte
        // pointers.
        EXPECT_EQ(GetTotalObjectSizePlatform(c.Type, 64), s32(c.HostSize)) << c.Name;
        // The call without a pointer size must give the host layout, so it is held to the same
        // sizeof value.
        EXPECT_EQ(GetTotalObjectSize(c.Type), s32(c.HostSize)) << c.Name;
    }
}

// One row of the offset table. Member is the name stored in the type definition, which can differ
// from the C++ field whose offsetof fills HostOffset.
struct offset_case {
    const data_type_definition* Type;
    const char* Member;
    s32 Offset32;
    std::size_t HostOffset;
};

TEST(MarrowStoredStructures, MemberOffsetsInBothLayouts) {
    // A counted array is one member in the definition but a count followed by a pointer in the
    // struct, so "MeshBindings" is paired with MeshBindingCount, the first of the two. With 32-bit
    // pointers the pair takes 8 bytes: MeshBindings at 76 puts ExtendedData at 84, and another 8
    // bytes end the model at its size of 92.
    const offset_case cases[] = {
        {ModelType, "MeshBindings", 76, offsetof(marrow_model, MeshBindingCount)},
        {ModelType, "InitialPlacement", 8, offsetof(marrow_model, InitialPlacement)},
        {ModelType, "ExtendedData", 84, offsetof(marrow_model, ExtendedData)},
        {BoneType, "Transform", 8, offsetof(bone, Transform)},
        {BoneType, "InverseWorldTransform", 76, offsetof(bone, InverseWorldTransform)},
        {BoneType, "LODError", 140, offsetof(bone, LODError)},
        {TrackGroupType, "InitialPlacement", 36, offsetof(track_group, InitialPlacement)},
        {TrackGroupType, "AccumulationFlags", 104, offsetof(track_group, AccumulationFlags)},
        {TrackGroupType, "PeriodicLoop", 120, offsetof(track_group, PeriodicLoop)},
        {FileInfoType, "Models", 60, offsetof(marrow_file_info, ModelCount)},
        {FileInfoType, "Animations", 76, offsetof(marrow_file_info, AnimationCount)},
        {FileInfoType, "ExtendedData", 84, offsetof(marrow_file_info, ExtendedData)},
        {TextureType, "Layout", 24, offsetof(texture, Layout)},
        {TextureType, "Images", 60, offsetof(texture, ImageCount)},
        {MeshType, "PrimaryTopology", 16, offsetof(marrow_mesh, PrimaryTopology)},
        {MeshType, "BoneBindings", 28, offsetof(marrow_mesh, BoneBindingCount)},
        {VertexDataType, "VertexComponentNames", 12, offsetof(marrow_vertex_data, VertexComponentNameCount)},
        {TriTopologyType, "Indices16", 16, offsetof(tri_topology, Index16Count)},
        {TriTopologyType, "TriAnnotationSets", 64, offsetof(tri_topology, TriAnnotationSetCount)},
        {TransformTrackType, "OrientationCurve", 8, offsetof(transform_track, OrientationCurve)},
        {TransformTrackType, "PositionCurve", 16, offsetof(transform_track, PositionCurve)},
        {TransformTrackType, "ScaleShearCurve", 24, offsetof(transform_track, ScaleShearCurve)},
        {VectorTrackType, "ValueCurve", 12, offsetof(vector_track, ValueCurve)},
        {AnimationType, "TrackGroups", 16, offsetof(marrow_animation, TrackGroupCount)},
        {BoneBindingType, "TriangleIndices", 28, offsetof(bone_binding, TriangleCount)},
        {CurveDataD3K16uC16uType, "KnotsControls", 28, offsetof(curve_data_d3_k16u_c16u, KnotControlCount)},
        {CurveDataD4nK16uC15uType, "KnotsControls", 8, offsetof(curve_data_d4n_k16u_c15u, KnotControlCount)},
        {CurveDataDaK32fC32fType, "Controls", 12, offsetof(curve_data_da_k32f_c32f, ControlCount)},
        {CurveDataD9I1K8uC8uType, "ControlOffset", 8, offsetof(curve_data_d9i1_k8u_c8u, ControlOffset)},
    };
    for (const offset_case& c : cases) {
        EXPECT_EQ(OffsetOf(c.Type, c.Member, 32), c.Offset32) << c.Member;
        EXPECT_EQ(OffsetOf(c.Type, c.Member, 64), s32(c.HostOffset)) << c.Member;
    }
}

// A mesh with 36 16-bit indices and nothing else filled in. Mesh points at Topology and Topology
// at Indices16 inside the same object, so a copy would still point into the original; build it in
// place.
struct mesh_fixture {
    s16 Indices16[36] = {};
    s32 Indices[6] = {};
    tri_topology Topology{};
    bone_binding Bindings[2]{};
    marrow_mesh Mesh{};
    mesh_fixture() {
        Topology.Index16Count = 36;
        Topology.Indices16 = Indices16;
        // Name is a non-const pointer, hence the cast. The string literal behind it must never be
        // written to.
        Mesh.Name = const_cast<char*>("Box");
        Mesh.PrimaryTopology = &Topology;
    }
};

TEST(MarrowStoredStructures, MeshAccessors) {
    mesh_fixture f;
    EXPECT_EQ(GetMeshBytesPerIndex(&f.Mesh), 2);
    EXPECT_EQ(GetMeshIndexCount(&f.Mesh), 36);
    // Three indices make a triangle, so 36 / 3 = 12.
    EXPECT_EQ(GetMeshTriangleCount(&f.Mesh), 12);
    EXPECT_EQ(GetMeshIndices(&f.Mesh), f.Indices16);
    // 32-bit indices win for count, width and data.
    f.Topology.IndexCount = 6;
    // The 36 16-bit indices stay in place, so the checks below show which array is preferred when
    // both are present.
    f.Topology.Indices = f.Indices;
    EXPECT_EQ(GetMeshBytesPerIndex(&f.Mesh), 4);
    EXPECT_EQ(GetMeshIndexCount(&f.Mesh), 6);
    EXPECT_EQ(GetMeshIndices(&f.Mesh), f.Indices);

    EXPECT_TRUE(MeshIsRigid(&f.Mesh));
    f.Mesh.BoneBindingCount = 1;
    // BoneBindings is still null here, so one binding has to count as rigid on the strength of the
    // count alone.
    EXPECT_TRUE(MeshIsRigid(&f.Mesh));
    f.Mesh.BoneBindingCount = 2;
    f.Mesh.BoneBindings = f.Bindings;
    EXPECT_FALSE(MeshIsRigid(&f.Mesh));

    // Without a topology the index count must be 0 and the groups null. The fixture never sets any
    // vertex data, so the vertex accessors are tested on a mesh that lacks it too.
    f.Mesh.PrimaryTopology = nullptr;
    EXPECT_EQ(GetMeshIndexCount(&f.Mesh), 0);
    EXPECT_EQ(GetMeshTriangleGroups(&f.Mesh), nullptr);
    EXPECT_EQ(GetMeshVertices(&f.Mesh), nullptr);
    EXPECT_EQ(GetMeshVertexCount(&f.Mesh), 0);

    // The recorder has to exist before the call whose message it should catch. The mesh has no
    // morph targets, so even index 0 lies outside the half-open range [0, 0).
    marrow_test::log_recorder log;
    EXPECT_EQ(GetMeshMorphVertices(&f.Mesh, 0), nullptr);
    EXPECT_TRUE(log.Has("MorphTargetIndex 0 is out of range [0, 0)"));
}

std::vector<u8> WriteTrainer(s32 PointerSize, bool Big) {
    // The sample is built anew on each call, so no layout is written from a tree that an earlier
    // write has used.
    sample_tree tree;
    BuildTrainerSample(tree);
    std::vector<u8> bytes;
    std::string error;
    // An ASSERT macro returns without a value and can't be used in a function that returns one, so
    // a failed write is reported here and the caller still receives whatever bytes there are.
    EXPECT_TRUE(WriteMarrowFile(tree.Root, marrow_test::Options(PointerSize, Big), &bytes, &error)) << error;
    return bytes;
}

// Local transforms of every bone of the trainer for one animation and time.
std::vector<transform> Pose(marrow_file_info& Info, const char* AnimationName, f32 Time) {
    // Transforms are added in track order, and the result stays empty if no animation has the
    // given name.
    std::vector<transform> pose;
    // Reads the first model without checking the count, so callers must pass a file info that has
    // one.
    marrow_model& model = *Info.Models[0];
    for (s32 a = 0; a < Info.AnimationCount; ++a) {
        marrow_animation& animation = *Info.Animations[a];
        if (std::strcmp(animation.Name, AnimationName) != 0) {
            continue;
        }
        s32 group = -1;
        EXPECT_TRUE(FindTrackGroupForModel(animation, model.Name, &group));
        const track_group& tracks = *animation.TrackGroups[group];
        sample_context context{};
        context.LocalClock = Time;
        context.LocalDuration = animation.Duration;
        // The clock, the duration and the frame index must all describe the same moment, so they
        // are filled from the same Time and animation.
        SetContextFrameIndex(&context, Time, animation.Duration, animation.TimeStep);
        for (s32 t = 0; t < tracks.TransformTrackCount; ++t) {
            bound_transform_track binding{};
            BindTransformTrack(tracks.TransformTracks[t], &binding);
            // Starts from a zeroed transform because the results are later compared byte by byte;
            // a field left unwritten by the sampler would otherwise hold stray values.
            transform local{};
            SampleTrackUUULocal(context, tracks.TransformTracks[t], binding, &local);
            pose.push_back(local);
        }
    }
    return pose;
}

TEST(MarrowStoredStructures, TrainerFileReadsBackInBothLayouts) {
    sample_tree tree;
    BuildTrainerSample(tree);
    // This pointer refers to the object held through the tree, so the tree must stay alive while
    // it is used.
    auto* memoryInfo = static_cast<marrow_file_info*>(tree.Root.Object);
    // The pose sampled from memory, before any writing, is the reference for every layout below.
    const std::vector<transform> expected = Pose(*memoryInfo, "Wave", 0.7f);
    // One transform for each of the 16 bones. This also stops the test if the animation name
    // matched nothing, since two empty poses would compare as equal.
    ASSERT_EQ(expected.size(), 16u);

    // Covers 64-bit little-endian, then 32-bit in both byte orders.
    for (auto [pointerSize, big] : {std::pair{64, false}, std::pair{32, true}, std::pair{32, false}}) {
        SCOPED_TRACE(std::to_string(pointerSize) + (big ? " big" : " little"));
        std::vector<u8> bytes = WriteTrainer(pointerSize, big);
        if (pointerSize == 32) {
            // The console's offsets hold in the stored file info.
            const u32 rootOffset = marrow_test::GetWord(bytes, 64, big);
            // The start of section 0's data plus the root offset gives the position of the file
            // info in the raw bytes, so the counts can be read before anything is loaded or
            // converted.
            const u32 data =
                marrow_test::GetWord(bytes, marrow_test::SectionFieldAt(0, marrow_test::DataOffsetField), big);
            // Each array begins with its count, so the word at 60 is the number of models. The
            // 8-byte step to 68 and then 76 matches the offset table above.
            EXPECT_EQ(marrow_test::GetWord(bytes, data + rootOffset + 60, big), 1u);  // Models
            EXPECT_EQ(marrow_test::GetWord(bytes, data + rootOffset + 68, big), 3u);  // TrackGroups
            EXPECT_EQ(marrow_test::GetWord(bytes, data + rootOffset + 76, big), 2u);  // Animations
        }
        // Created before loading so that a failed load can print the messages it logged.
        marrow_test::log_recorder log;
        file* file = marrow_test::Load(bytes);
        ASSERT_NE(file, nullptr) << log.All();
        // The file info belongs to the loaded file, so it and everything reached through it are
        // valid only until FreeFile.
        marrow_file_info* info = GetFileInfo(file);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->ModelCount, 1);
        marrow_model& model = *info->Models[0];
        EXPECT_STREQ(model.Name, "Trainer");
        // Asserted, not just expected, because bone 8 is read next.
        ASSERT_EQ(model.Skeleton->BoneCount, 16);
        EXPECT_STREQ(model.Skeleton->Bones[8].Name, "hand_l");
        EXPECT_EQ(model.Skeleton->Bones[8].ParentIndex, 7);
        marrow_mesh* mesh = model.MeshBindings[0].Mesh;
        EXPECT_EQ(GetMeshTriangleCount(mesh), 12);
        EXPECT_EQ(GetMeshBytesPerIndex(mesh), 2);
        EXPECT_EQ(GetMeshVertexCount(mesh), 8);
        // The vertex layout that comes back must match the compiled definition in member names as
        // well as types.
        EXPECT_TRUE(DataTypesAreEqualWithNames(GetMeshVertexType(mesh), sample::TrainerVertexType));
        EXPECT_FALSE(MeshIsRigid(mesh));
        // Checks all three curves of each transform track in every animation, not only the one
        // sampled below.
        for (s32 a = 0; a < info->AnimationCount; ++a) {
            const marrow_animation& animation = *info->Animations[a];
            for (s32 g = 0; g < animation.TrackGroupCount; ++g) {
                const track_group& group = *animation.TrackGroups[g];
                for (s32 t = 0; t < group.TransformTrackCount; ++t) {
                    const transform_track& track = group.TransformTracks[t];
                    EXPECT_TRUE(CurveFormatIsInitializedCorrectly(track.PositionCurve, true));
                    EXPECT_TRUE(CurveFormatIsInitializedCorrectly(track.OrientationCurve, true));
                    EXPECT_TRUE(CurveFormatIsInitializedCorrectly(track.ScaleShearCurve, true));
                }
            }
        }
        const track_group& waveTrainer = *info->Animations[0]->TrackGroups[0];
        ASSERT_EQ(waveTrainer.TextTrackCount, 1);
        EXPECT_STREQ(waveTrainer.TextTracks[0].Entries[1].Text, "wave_end");
        ASSERT_EQ(waveTrainer.VectorTrackCount, 1);
        // Starts at -1 so that an evaluation that writes nothing fails the check for 1.0.
        f32 effort = -1.0f;
        EvaluateCurveAtT(1, false, false, waveTrainer.VectorTracks[0].ValueCurve, false, 2.0f, 0.5f, &effort, nullptr);
        EXPECT_NEAR(effort, 1.0f, 0.01f);
        // Uses the same animation and time as the reference pose, so the two lists line up bone by
        // bone.
        const std::vector<transform> pose = Pose(*info, "Wave", 0.7f);
        ASSERT_EQ(pose.size(), expected.size());
        for (std::size_t b = 0; b < pose.size(); ++b) {
            // The match must be exact to the bit, with no tolerance: changing pointer size or byte
            // order may not alter a sampled value at all. Even 0.0 against -0.0 would fail.
            EXPECT_EQ(std::memcmp(&pose[b], &expected[b], sizeof(transform)), 0) << b;
        }
        // Freed last, after every check that reads through info, model or mesh.
        FreeFile(file);
    }
}

}  // namespace
