/*
 * Builds a small but complete animation file in memory: a skeleton, a skinned box mesh, a model,
 * two animations and the file info that lists them. BuildTrainerSample runs the steps in order of
 * dependency, since later records point at earlier ones, and the same object is often reached both
 * from its parent record and from a list in the file info. The bone table drives the skeleton and
 * both animations, which walk it in the same order, so track i belongs to bone i. Curves come from
 * functions of time sampled into control points and handed to the curve builder, and a rejected
 * curve surfaces as an exception.
 */
#include "animation_format/writer/MarrowAnimationSamples.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace marrow {

namespace sample {
// Describes trainer_vertex member by member, in the same order and with the same element types: 12
// + 12 + 4 + 4 + 8 = 40 bytes. NewObject compares only the total size, so two swapped members of
// equal size would pass unnoticed.
const data_type_definition TrainerVertexType[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                                  DefineMember(Real32Member, "Normal", nullptr, 3),
                                                  DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
                                                  DefineMember(UInt8Member, "BoneIndices", nullptr, 4),
                                                  DefineMember(Real32Member, "TextureCoordinates0", nullptr, 2),
                                                  EndOfDefinition()};
}  // namespace sample

namespace {

constexpr f32 Pi = 3.14159265f;

#pragma pack(push, 4)
// The memory form of TrainerVertexType. Its members need no more than 4-byte alignment and leave
// no gaps, so sizeof is 40 and agrees with the definition.
struct trainer_vertex {
    f32 Position[3];
    f32 Normal[3];
    u8 BoneWeights[4];
    u8 BoneIndices[4];
    f32 TextureCoordinates0[2];
};
#pragma pack(pop)

// One row of the bone table. Offset is relative to the parent bone, and a Parent of -1 marks a
// bone without one.
struct bone_setup {
    const char* Name;
    s32 Parent;
    f32 Offset[3];
};

// A parent must stand before its children, because BuildSkeleton reads the parent's finished world
// position. Parent is a row number, so inserting a row means renumbering the later references.
// Offsets add up along the chain: the head stands at 0.95 + 0.15 + 0.2 + 0.2 + 0.1 = 1.6 in Y.
constexpr bone_setup TrainerBones[] = {
    {"root", -1, {0, 0, 0}},
    {"pelvis", 0, {0, 0.95f, 0}},
    {"spine", 1, {0, 0.15f, 0}},
    {"chest", 2, {0, 0.2f, 0}},
    {"neck", 3, {0, 0.2f, 0}},
    {"head", 4, {0, 0.1f, 0}},
    {"upperarm_l", 3, {0.2f, 0.15f, 0}},
    {"forearm_l", 6, {0.28f, 0, 0}},
    {"hand_l", 7, {0.25f, 0, 0}},
    {"upperarm_r", 3, {-0.2f, 0.15f, 0}},
    {"forearm_r", 9, {-0.28f, 0, 0}},
    {"hand_r", 10, {-0.25f, 0, 0}},
    {"thigh_l", 1, {0.1f, -0.05f, 0}},
    {"shin_l", 12, {0, -0.45f, 0}},
    {"thigh_r", 1, {-0.1f, -0.05f, 0}},
    {"shin_r", 14, {0, -0.45f, 0}},
};
constexpr s32 TrainerBoneCount = s32(sizeof TrainerBones / sizeof TrainerBones[0]);

// Allocates Count records of Type from the builder and returns them as T. The size check catches a
// struct and a definition that have drifted apart before any field is written through the wrong
// layout.
template <typename T>
T* NewObject(tree_builder& Builder, const data_type_definition* Type, s32 Count = 1) {
    if (GetTotalObjectSize(Type) != s32(sizeof(T))) {
        throw std::logic_error("record and definition differ in size");
    }
    return static_cast<T*>(Builder.New(Type, Count));
}

// Turns a list of objects into a builder-owned pointer array, one slot per object in list order.
// The count isn't stored in the array, so callers must set the matching count field themselves.
template <typename T>
reference_slot<T>* Slots(tree_builder& Builder, std::initializer_list<T*> Objects) {
    auto* slots = static_cast<reference_slot<T>*>(Builder.NewPointerArray(s32(Objects.size())));
    s32 i = 0;
    for (T* object : Objects) {
        tree_builder::SetSlot(slots, i++, object);
    }
    return slots;
}

// The record fields take a plain char pointer, hence the cast. The text must still be treated as
// read-only.
char* Text(tree_builder& Builder, const char* Value) { return const_cast<char*>(Builder.String(Value)); }

// No move, no turn, unit scale: the quaternion is (0, 0, 0, 1) and the 3x3 matrix has ones on its
// diagonal. Both must be set by hand, as zeroed memory would mean a zero quaternion and a zero
// scale.
transform IdentityTransform() {
    transform t{};
    t.Orientation[3] = 1.0f;
    t.ScaleShear[0][0] = t.ScaleShear[1][1] = t.ScaleShear[2][2] = 1.0f;
    return t;
}

// A sine with one full period over Duration, so the values at time 0 and at Duration agree and a
// loop closes without a jump. With Duration 2 and no phase, time 0.5 gives 1 and time 1.5 gives
// -1. Duration must not be zero.
f32 Wave(f32 Time, f32 Duration, f32 Phase = 0.0f) { return std::sin(2.0f * Pi * Time / Duration + Phase); }

// Makes one bone per table row, and accumulates world positions on the way for the inverse world
// matrices.
marrow::skeleton* BuildSkeleton(tree_builder& Builder) {
    auto* bones = NewObject<bone>(Builder, BoneType, TrainerBoneCount);
    f32 world[TrainerBoneCount][3];
    for (s32 i = 0; i < TrainerBoneCount; ++i) {
        const bone_setup& setup = TrainerBones[i];
        bone& b = bones[i];
        b.Name = Text(Builder, setup.Name);
        b.ParentIndex = setup.Parent;
        b.Transform = IdentityTransform();
        // Set after IdentityTransform, whose result would otherwise overwrite it. Position is the
        // only part of the local transform that differs from identity.
        b.Transform.Flags = HasPosition;
        std::memcpy(b.Transform.Position, setup.Offset, sizeof setup.Offset);
        // With no rotation in the rest pose, the world position is simply the parent's plus the
        // local offset. For hand_l, X adds up to 0.2 + 0.28 + 0.25 = 0.73.
        for (s32 j = 0; j < 3; ++j) {
            world[i][j] = setup.Offset[j] + (setup.Parent >= 0 ? world[setup.Parent][j] : 0.0f);
        }
        // Rest pose has no rotation: the inverse world matrix undoes the translation.
        const f32 inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -world[i][0], -world[i][1], -world[i][2], 1};
        // The translation sits in elements 12 to 14, the last row of four, so for the head element
        // 13 is -1.6.
        std::memcpy(b.InverseWorldTransform, inverse, sizeof inverse);
        // Falls by 0.01 per row, from 0.16 for the root to 0.01 for the last bone, so no bone gets
        // zero.
        b.LODError = 0.01f * f32(TrainerBoneCount - i);
    }
    auto* s = NewObject<skeleton>(Builder, SkeletonType);
    s->Name = Text(Builder, "Trainer");
    s->BoneCount = TrainerBoneCount;
    s->Bones = bones;
    return s;
}

// A box around the spine, skinned to pelvis and chest.
marrow_mesh* BuildMesh(tree_builder& Builder, marrow_material* Material, marrow_vertex_data** VertexData,
                       tri_topology** Topology) {
    auto* vertices = NewObject<trainer_vertex>(Builder, sample::TrainerVertexType, 8);
    // The bits of v choose the corner: bit 0 the X side, bit 1 the Y side, bit 2 the Z side.
    // Vertex 5 (binary 101) is therefore (0.15, 0.9, 0.1). The index list below depends on this
    // numbering.
    for (s32 v = 0; v < 8; ++v) {
        trainer_vertex& vertex = vertices[v];
        const f32 x = (v & 1) ? 0.15f : -0.15f, y = (v & 2) ? 1.5f : 0.9f, z = (v & 4) ? 0.1f : -0.1f;
        const f32 p[3] = {x, y, z};
        // Distance from the box centre (0, 1.2, 0), used to make the normal point outwards from
        // there. By symmetry it is sqrt(0.0225 + 0.09 + 0.01) = 0.35 for each corner, so the
        // division is never by zero.
        const f32 length = std::sqrt(x * x + (y - 1.2f) * (y - 1.2f) + z * z);
        for (s32 j = 0; j < 3; ++j) {
            vertex.Position[j] = p[j];
        }
        vertex.Normal[0] = x / length, vertex.Normal[1] = (y - 1.2f) / length, vertex.Normal[2] = z / length;
        vertex.BoneIndices[0] = (v & 2) ? 3 : 1;
        vertex.BoneIndices[1] = 2;
        // The two weights are normalised bytes and must add up to 255, which stands for 1: 191 +
        // 64 = 255, or about three quarters and one quarter.
        vertex.BoneWeights[0] = 191;
        vertex.BoneWeights[1] = 64;
        vertex.TextureCoordinates0[0] = (v & 1) ? 1.0f : 0.0f;
        vertex.TextureCoordinates0[1] = (v & 2) ? 1.0f : 0.0f;
    }
    // The names follow the member order of TrainerVertexType, and their number must match the five
    // members there and VertexComponentNameCount below.
    auto* names = static_cast<reference_slot<char>*>(Builder.NewPointerArray(5));
    const char* componentNames[5] = {"Position", "Normal", "BoneWeights", "BoneIndices", "TextureCoordinates0"};
    for (s32 i = 0; i < 5; ++i) {
        tree_builder::SetSlot(names, i, Builder.String(componentNames[i]));
    }
    auto* vertexData = NewObject<marrow_vertex_data>(Builder, VertexDataType);
    vertexData->VertexType = sample::TrainerVertexType;
    vertexData->VertexCount = 8;
    vertexData->Vertices = vertices;
    vertexData->VertexComponentNameCount = 5;
    vertexData->VertexComponentNames = names;

    // Two triangles for each of the six faces, in the order low Z, high Z, low Y, high Y, low X,
    // high X. The 36 indices make the 12 triangles that the single material group covers.
    static const s16 boxIndices[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    auto* indices = NewObject<s16>(Builder, Int16Type, 36);
    std::memcpy(indices, boxIndices, sizeof boxIndices);
    auto* group = NewObject<tri_material_group>(Builder, TriMaterialGroupType);
    group->MaterialIndex = 0;
    group->TriFirst = 0;
    group->TriCount = 12;
    auto* topology = NewObject<tri_topology>(Builder, TriTopologyType);
    topology->GroupCount = 1;
    topology->Groups = group;
    topology->Index16Count = 36;
    topology->Indices16 = indices;

    auto* materialBinding = NewObject<material_binding>(Builder, MaterialBindingType);
    materialBinding->Material = Material;
    auto* boneBindings = NewObject<bone_binding>(Builder, BoneBindingType, 3);
    const char* bound[3] = {"pelvis", "spine", "chest"};
    for (s32 i = 0; i < 3; ++i) {
        boneBindings[i].BoneName = Text(Builder, bound[i]);
        const f32 lo[3] = {-0.15f, -0.1f, -0.1f}, hi[3] = {0.15f, 0.2f, 0.1f};
        std::memcpy(boneBindings[i].OBBMin, lo, sizeof lo);
        std::memcpy(boneBindings[i].OBBMax, hi, sizeof hi);
    }
    auto* mesh = NewObject<marrow_mesh>(Builder, MeshType);
    mesh->Name = Text(Builder, "TrainerBody");
    mesh->PrimaryVertexData = vertexData;
    mesh->PrimaryTopology = topology;
    mesh->MaterialBindingCount = 1;
    mesh->MaterialBindings = materialBinding;
    mesh->BoneBindingCount = 3;
    mesh->BoneBindings = boneBindings;
    *VertexData = vertexData;
    *Topology = topology;
    return mesh;
}

// A track starts with identity curves of 3, 4 and 9 components for position, orientation and
// scale/shear. Callers replace just the curves that carry something, so a track is complete even
// if left as it is.
transform_track Track(tree_builder& Builder, curve_builder& Curves, const char* Name) {
    transform_track track{};
    track.Name = Text(Builder, Name);
    track.PositionCurve = Curves.Identity(3);
    track.OrientationCurve = Curves.Identity(4);
    track.ScaleShearCurve = Curves.Identity(9);
    return track;
}

// Copies the finished tracks into one builder array, so the caller's vector may go away
// afterwards. The copy is bytewise, and the counts come from the vector itself.
track_group* Group(tree_builder& Builder, const char* Name, const std::vector<transform_track>& Tracks) {
    auto* tracks = NewObject<transform_track>(Builder, TransformTrackType, s32(Tracks.size()));
    std::memcpy(static_cast<void*>(tracks), Tracks.data(), sizeof(transform_track) * Tracks.size());
    auto* group = NewObject<track_group>(Builder, TrackGroupType);
    group->Name = Text(Builder, Name);
    group->TransformTrackCount = s32(Tracks.size());
    group->TransformTracks = tracks;
    group->InitialPlacement = IdentityTransform();
    return group;
}

// A text track of cues and a one-component effort track.
void AddCuesAndEffort(tree_builder& Builder, curve_builder& Curves, track_group* Group, f32 Duration) {
    // The two cues are in ascending time. With the 2 s wave they fall at 0 s and 1.8 s.
    auto* entries = NewObject<text_track_entry>(Builder, TextTrackEntryType, 2);
    entries[0].TimeStamp = 0.0f;
    entries[0].Text = Text(Builder, "wave_start");
    entries[1].TimeStamp = 0.9f * Duration;
    entries[1].Text = Text(Builder, "wave_end");
    auto* cues = NewObject<text_track>(Builder, TextTrackType);
    cues->Name = Text(Builder, "Cues");
    cues->EntryCount = 2;
    cues->Entries = entries;
    Group->TextTrackCount = 1;
    Group->TextTracks = cues;

    auto* effort = NewObject<vector_track>(Builder, VectorTrackType);
    effort->Name = Text(Builder, "Effort");
    effort->TrackKey = 0x45464654;
    effort->Dimension = 1;
    // Five linear knots hit the sine at its zeros and peaks: over 2 s the values are 0.5, 1, 0.5,
    // 0, 0.5. The range 0 to 1 is then spread over the 8-bit steps.
    effort->ValueCurve = SampleCurve(Curves, CurveFormatDaK8uC8u, 1, 1, 5, Duration,
                                     [=](f32 t, f32* v) { v[0] = 0.5f + 0.5f * Wave(t, Duration); });
    Group->VectorTrackCount = 1;
    Group->VectorTracks = effort;
}

// Samples an angle that swings between -Amplitude and +Amplitude radians about a fixed axis, as
// nine quaternion keys. Over 2 s the keys are 0.25 s apart.
curve2 Rotation(curve_builder& Curves, s32 Format, s32 Degree, f32 Duration, f32 X, f32 Y, f32 Z, f32 Amplitude,
                f32 Phase) {
    return SampleCurve(Curves, Format, Degree, 4, 9, Duration,
                       [=](f32 t, f32* q) { AxisAngleQuaternion(X, Y, Z, Amplitude * Wave(t, Duration, Phase), q); });
}

// Picks curves by bone name, so that the tracks together exercise many storage formats and
// degrees. Trainer and Camera return the two track groups, because the file info lists them as
// well as the animation.
marrow_animation* BuildWave(tree_builder& Builder, curve_builder& Curves, track_group** Trainer, track_group** Camera) {
    const f32 d = 2.0f;
    std::vector<transform_track> tracks;
    for (s32 i = 0; i < TrainerBoneCount; ++i) {
        const bone_setup& setup = TrainerBones[i];
        transform_track track = Track(Builder, Curves, setup.Name);
        const std::string name = setup.Name;
        if (name == "root") {
            track.PositionCurve = SampleCurve(Curves, CurveFormatD3K16uC16u, 3, 3, 9, d, [=](f32 t, f32* p) {
                p[0] = 0.1f * Wave(t, d), p[1] = 0.0f, p[2] = 0.05f * Wave(t, d, 1.0f);
            });
        } else if (name == "pelvis") {
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
            track.OrientationCurve = Rotation(Curves, CurveFormatD4nK16uC15u, 3, d, 0, 1, 0, 0.2f, 0.0f);
        } else if (name == "spine" || name == "chest") {
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
            track.OrientationCurve = Rotation(Curves, CurveFormatDaK16uC16u, 2, d, 1, 0, 0, 0.1f, 0.5f);
        } else if (name == "head") {
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
            track.OrientationCurve = Rotation(Curves, CurveFormatD4nK8uC7u, 1, d, 0, 1, 0, 0.4f, 0.0f);
            // The format stores one number per key for the whole matrix, so the three diagonal
            // values must be equal and the rest zero. The scale stays between 0.95 and 1.05.
            track.ScaleShearCurve = SampleCurve(Curves, CurveFormatD9I1K8uC8u, 1, 9, 5, d, [=](f32 t, f32* m) {
                const f32 s = 1.0f + 0.05f * Wave(t, d);
                const f32 values[9] = {s, 0, 0, 0, s, 0, 0, 0, s};
                std::memcpy(m, values, sizeof values);
            });
        } else if (name == "upperarm_l" || name == "upperarm_r") {
            const f32 side = name == "upperarm_l" ? 1.0f : -1.0f;
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
            track.OrientationCurve =
                Rotation(Curves, CurveFormatDaK32fC32f, 3, d, 0, 0, side, 1.2f, side > 0 ? 0.0f : Pi);
        } else if (name == "forearm_l" || name == "forearm_r") {
            // Only X changes, so all keys lie on one line, as this single-direction format
            // requires. For forearm_l the five keys have X of about 0.28, 0.2856, 0.28, 0.2744 and
            // 0.28.
            track.PositionCurve = SampleCurve(Curves, CurveFormatD3I1K32fC32f, 2, 3, 5, d, [=](f32 t, f32* p) {
                const f32 stretch = 1.0f + 0.02f * Wave(t, d);
                p[0] = setup.Offset[0] * stretch, p[1] = 0.0f, p[2] = 0.0f;
            });
            track.OrientationCurve = Rotation(Curves, CurveFormatD4nK16uC15u, 3, d, 0, 0, 1, 0.6f, 1.0f);
        } else if (name == "hand_l" || name == "hand_r") {
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
            // A fixed turn of 30 degrees about Z: the quaternion holds the half angle, with sin
            // 15° = 0.2588 and cos 15° = 0.9659.
            track.OrientationCurve = Curves.Constant({0.0f, 0.0f, 0.25881904f, 0.96592583f});
        } else {
            // Catches the neck, thighs and shins, and any bone later added to the table without a
            // branch of its own. X and Z don't vary, so they quantise to a scale of zero and come
            // back from the offset alone.
            track.PositionCurve = SampleCurve(Curves, CurveFormatD3K8uC8u, 1, 3, 5, d, [=](f32 t, f32* p) {
                p[0] = setup.Offset[0], p[1] = setup.Offset[1] + 0.01f * Wave(t, d), p[2] = setup.Offset[2];
            });
        }
        tracks.push_back(track);
    }
    *Trainer = Group(Builder, "Trainer", tracks);
    AddCuesAndEffort(Builder, Curves, *Trainer, d);

    transform_track camera = Track(Builder, Curves, "camera");
    // A straight run from (1, 1.6, 3) to (-1, 1.6, 2), along the direction (-2, 0, -1). Leaving
    // that line would lose data, since each key keeps only its distance along it.
    camera.PositionCurve = SampleCurve(Curves, CurveFormatD3I1K16uC16u, 3, 3, 6, d, [=](f32 t, f32* p) {
        const f32 s = t / d;
        p[0] = 1.0f - 2.0f * s, p[1] = 1.6f, p[2] = 3.0f - s;
    });
    camera.OrientationCurve = Curves.Constant({0.0f, 0.0f, 0.0f, 1.0f});
    *Camera = Group(Builder, "Camera", {camera});

    auto* animation = NewObject<marrow_animation>(Builder, AnimationType);
    animation->Name = Text(Builder, "Wave");
    animation->Duration = d;
    animation->TimeStep = 1.0f / 30.0f;
    animation->Oversampling = 1.0f;
    animation->TrackGroupCount = 2;
    animation->TrackGroups = Slots(Builder, {*Trainer, *Camera});
    return animation;
}

// The same skeleton moved by plain keyframes. These store no times, so the spacing comes from
// TimeStep: 11 frames at 0.1 s span the duration of 1 s, counting both ends.
marrow_animation* BuildIdle(tree_builder& Builder, curve_builder& Curves, track_group** Trainer) {
    const f32 d = 1.0f;
    const s32 frames = 11;
    std::vector<transform_track> tracks;
    for (s32 i = 0; i < TrainerBoneCount; ++i) {
        const bone_setup& setup = TrainerBones[i];
        transform_track track = Track(Builder, Curves, setup.Name);
        const std::string name = setup.Name;
        if (name == "chest" || name == "head") {
            std::vector<f32> keys;
            // Frame 10 falls on time 1.0, one full period, so the last key repeats the first and
            // the loop closes.
            for (s32 f = 0; f < frames; ++f) {
                f32 q[4];
                AxisAngleQuaternion(1, 0, 0, 0.05f * Wave(f32(f) / 10.0f, d), q);
                keys.insert(keys.end(), q, q + 4);
            }
            track.OrientationCurve = Curves.Keyframes(4, keys);
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
        } else if (name == "root") {
            std::vector<f32> keys;
            for (s32 f = 0; f < frames; ++f) {
                keys.insert(keys.end(), {0.0f, 0.01f * Wave(f32(f) / 10.0f, d), 0.0f});
            }
            track.PositionCurve = Curves.Keyframes(3, keys);
        } else if (setup.Parent >= 0) {
            // Bones at rest still need this constant: it carries the offset from the parent, which
            // the identity curve set by Track does not hold.
            track.PositionCurve = Curves.Constant({setup.Offset[0], setup.Offset[1], setup.Offset[2]});
        }
        tracks.push_back(track);
    }
    *Trainer = Group(Builder, "Trainer", tracks);
    auto* animation = NewObject<marrow_animation>(Builder, AnimationType);
    animation->Name = Text(Builder, "Idle");
    animation->Duration = d;
    animation->TimeStep = 0.1f;
    animation->Oversampling = 1.0f;
    animation->TrackGroupCount = 1;
    animation->TrackGroups = Slots(Builder, {*Trainer});
    return animation;
}

}  // namespace

// Uses half the angle and divides by the axis length, so a longer axis gives the same result. Axis
// (0, 0, 2) with angle Pi has s = 1 / 2, which gives Z = 1 and W = 0.
void AxisAngleQuaternion(f32 X, f32 Y, f32 Z, f32 Angle, f32* Result) {
    const f32 length = std::sqrt(X * X + Y * Y + Z * Z);
    // A zero axis has no direction, and the test keeps it from causing a division by zero.
    const f32 s = length > 0.0f ? std::sin(0.5f * Angle) / length : 0.0f;
    Result[0] = X * s;
    Result[1] = Y * s;
    Result[2] = Z * s;
    Result[3] = std::cos(0.5f * Angle);
}

// The samples become the control points directly, with no fitting. A curve of degree 2 or 3
// therefore passes near the sampled values rather than through them.
curve2 SampleCurve(curve_builder& Builder, s32 Format, s32 Degree, s32 Dimension, s32 KnotCount, f32 Duration,
                   const std::function<void(f32 Time, f32* Value)>& Function) {
    curve_keys keys;
    keys.Degree = Degree;
    keys.Dimension = Dimension;
    // Sized and zeroed before the loop, so Function writes straight into its key's place. It may
    // write at most Dimension values.
    keys.Controls.resize(std::size_t(KnotCount) * Dimension);
    for (s32 k = 0; k < KnotCount; ++k) {
        // The first knot is at 0 and the last at Duration: five knots over 2 s give 0, 0.5, 1, 1.5
        // and 2. A single knot is put at 0, as the division would be by zero.
        const f32 time = KnotCount > 1 ? Duration * f32(k) / f32(KnotCount - 1) : 0.0f;
        keys.Knots.push_back(time);
        Function(time, &keys.Controls[std::size_t(k) * Dimension]);
    }
    curve2 curve{};
    std::string error;
    // Also catches a KnotCount of 0, which leaves the controls empty and so makes Build refuse the
    // keys.
    if (!Builder.Build(Format, keys, &curve, &error)) {
        throw std::invalid_argument("sample curve: " + error);
    }
    return curve;
}

// Allocates everything from Tree.Builder, including the curves. The counts are written by hand
// beside each list, so adding an object means changing both.
void BuildTrainerSample(sample_tree& Tree) {
    tree_builder& b = Tree.Builder;
    curve_builder curves(b);

    auto* art = NewObject<art_tool_info>(b, ArtToolInfoType);
    art->FromArtToolName = Text(b, "halctool");
    art->ArtToolMajorRevision = 1;
    art->ArtToolPointerSize = 64;
    art->UnitsPerMeter = 1.0f;
    art->RightVector[0] = 1.0f;
    art->UpVector[1] = 1.0f;
    art->BackVector[2] = 1.0f;
    auto* exporter = NewObject<exporter_info>(b, ExporterInfoType);
    exporter->ExporterName = Text(b, "halc sample builder");
    exporter->ExporterMajorRevision = 2;
    exporter->ExporterMinorRevision = 7;

    auto* material = NewObject<marrow_material>(b, MaterialType);
    material->Name = Text(b, "TrainerSkin");
    // From here on the variable hides the type of the same name within this function.
    skeleton* skeleton = BuildSkeleton(b);
    // BuildMesh hands these two back because the file info lists them alongside the mesh that uses
    // them.
    marrow_vertex_data* vertexData = nullptr;
    tri_topology* topology = nullptr;
    marrow_mesh* mesh = BuildMesh(b, material, &vertexData, &topology);

    auto* meshBinding = NewObject<model_mesh_binding>(b, ModelMeshBindingType);
    meshBinding->Mesh = mesh;
    auto* model = NewObject<marrow_model>(b, ModelType);
    model->Name = Text(b, "Trainer");
    model->Skeleton = skeleton;
    model->InitialPlacement = IdentityTransform();
    model->MeshBindingCount = 1;
    model->MeshBindings = meshBinding;

    track_group *waveTrainer, *waveCamera, *idleTrainer;
    marrow_animation* wave = BuildWave(b, curves, &waveTrainer, &waveCamera);
    marrow_animation* idle = BuildIdle(b, curves, &idleTrainer);

    auto* info = NewObject<marrow_file_info>(b, FileInfoType);
    info->ArtToolInfo = art;
    info->ExporterInfo = exporter;
    info->FromFileName = Text(b, "trainer.xml");
    info->MaterialCount = 1;
    info->Materials = Slots(b, {material});
    info->SkeletonCount = 1;
    info->Skeletons = Slots(b, {skeleton});
    info->VertexDataCount = 1;
    info->VertexDatas = Slots(b, {vertexData});
    info->TriTopologyCount = 1;
    info->TriTopologies = Slots(b, {topology});
    info->MeshCount = 1;
    info->Meshes = Slots(b, {mesh});
    info->ModelCount = 1;
    info->Models = Slots(b, {model});
    info->TrackGroupCount = 3;
    info->TrackGroups = Slots(b, {waveTrainer, waveCamera, idleTrainer});
    info->AnimationCount = 2;
    info->Animations = Slots(b, {wave, idle});
    // Set last, so an exception thrown on the way leaves the root as it was.
    Tree.Root = variant{FileInfoType, info};
}

}  // namespace marrow
