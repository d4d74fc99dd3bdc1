// The animation runtime: an accelerated sample of 60 bones with two blended
// controls and a masked composite, beside the format's own sampling of the
// same tracks; and skinning 10k vertices (4 influences, position + normal)
// into big-endian vertex memory, beside a plain host-order skinning loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "animation_format/writer/MarrowAnimationSamples.h"

namespace {

using namespace marrow;

// Sizes the rig, the poses and the skinning matrices alike. Vertices store bone numbers in a u8,
// so this must not exceed 256.
constexpr s32 Bones = 60;
constexpr f32 Duration = 2.0f;

// The model and both animations are allocated from Tree's builder, and the pointers refer to that
// storage. Anything made from them must not be used after the rig is gone.
struct rig {
    sample_tree Tree;
    marrow_model* Model = nullptr;
    marrow_animation* Animations[2] = {};

    // Built from the bottom up: bones, skeleton, model, then two animations with one track per
    // bone. Tracks reuse the bones' name pointers and groups reuse the model's name, so the names
    // match by construction.
    rig() {
        tree_builder& b = Tree.Builder;
        curve_builder curves(b);
        auto* bones = static_cast<bone*>(b.New(BoneType, Bones));
        for (s32 i = 0; i < Bones; ++i) {
            bones[i].Name = const_cast<char*>(b.String(("bone" + std::to_string(i)).c_str()));
            // Makes six chains of ten bones: 0, 10, 20 and so on are roots, and bone 13 hangs from
            // bone 12. A parent always comes before its children.
            bones[i].ParentIndex = i % 10 == 0 ? -1 : i - 1;
            bones[i].Transform.Flags = HasPosition;
            bones[i].Transform.Position[1] = 0.2f;
            // The fourth component is the real part, so this is the identity rotation.
            bones[i].Transform.Orientation[3] = 1.0f;
            for (s32 k = 0; k < 3; ++k) {
                bones[i].Transform.ScaleShear[k][k] = 1.0f;
            }
            for (s32 k = 0; k < 4; ++k) {
                // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, which makes it the
                // identity.
                bones[i].InverseWorldTransform[5 * k] = 1.0f;
            }
        }
        auto* s = static_cast<skeleton*>(b.New(SkeletonType));
        s->BoneCount = Bones;
        s->Bones = bones;
        Model = static_cast<marrow_model*>(b.New(ModelType));
        Model->Name = const_cast<char*>(b.String("Rig"));
        Model->Skeleton = s;
        for (s32 a = 0; a < 2; ++a) {
            auto* tracks = static_cast<transform_track*>(b.New(TransformTrackType, Bones));
            for (s32 i = 0; i < Bones; ++i) {
                // Shifts the swing for each bone and each animation, so no two tracks within an
                // animation are alike. Bone 10 of the second animation gets 0.1 * 10 + 1 = 2.
                const f32 phase = 0.1f * f32(i) + f32(a);
                tracks[i].Name = bones[i].Name;
                tracks[i].PositionCurve = curves.Constant({0.0f, 0.2f, 0.0f});
                // Odd bones use the first curve format and even bones the second, so one pass over
                // the skeleton decodes both. The lambda takes phase by value and turns about the
                // same axis for each bone.
                tracks[i].OrientationCurve =
                    SampleCurve(curves, i % 2 ? CurveFormatD4nK16uC15u : CurveFormatDaK32fC32f, 3, 4, 31, Duration,
                                [=](f32 t, f32* q) { AxisAngleQuaternion(1, 1, 0, std::sin(t + phase), q); });
                tracks[i].ScaleShearCurve = curves.Identity(9);
            }
            auto* group = static_cast<track_group*>(b.New(TrackGroupType));
            group->Name = Model->Name;
            group->TransformTrackCount = Bones;
            group->TransformTracks = tracks;
            // The group is reached through an array of reference slots, so it is stored with
            // SetSlot rather than as a plain pointer.
            auto* slots = static_cast<reference_slot<track_group>*>(b.NewPointerArray(1));
            tree_builder::SetSlot(slots, 0, group);
            auto* animation = static_cast<marrow_animation*>(b.New(AnimationType));
            animation->Duration = Duration;
            // Thirty steps a second, or 60 over the 2 second duration. The format sampler
            // benchmark passes the same step by hand and must be kept in line with it.
            animation->TimeStep = 1.0f / 30.0f;
            animation->TrackGroupCount = 1;
            animation->TrackGroups = slots;
            Animations[a] = animation;
        }
    }
};

// Built on the first call and then shared by the benchmarks, which therefore must not change it.
// Callers fetch it before their timed loops, so building is not measured.
const rig& Rig() {
    static const rig r;
    return r;
}

void BM_RuntimeSample60Bones(benchmark::State& State) {
    const rig& r = Rig();
    marrow_model_instance* instance = MarrowInstantiateModel(r.Model);
    marrow_control* controls[2];
    // Both controls drive the same instance, so each sample has to blend two animations.
    for (s32 a = 0; a < 2; ++a) {
        marrow_controlled_animation_builder* b = MarrowBeginControlledAnimation(0.0f, r.Animations[a]);
        MarrowSetTrackGroupTarget(b, 0, instance);
        MarrowSetTrackGroupAccumulation(b, 0, 2);
        controls[a] = MarrowEndControlledAnimation(b);
        MarrowSetControlLoopCount(controls[a], 0);
        // The weights add up to 1: 0.6 for the first animation and 0.4 for the second.
        MarrowSetControlWeight(controls[a], a ? 0.4f : 0.6f);
    }
    marrow_local_pose* local = MarrowNewLocalPose(Bones);
    marrow_local_pose* layer = MarrowNewLocalPose(Bones);
    marrow_world_pose* world = MarrowNewWorldPose(Bones);
    marrow_track_mask* mask = MarrowNewTrackMask(0.0f, Bones);
    // Bones 40 to 59 get weight 1, while the first 40 keep the 0 given when the mask was made. The
    // composite thus treats a third of the skeleton differently.
    for (s32 i = 40; i < Bones; ++i) {
        MarrowSetTrackMaskBoneWeight(mask, i, 1.0f);
    }
    f32 clock = 0.0f;
    for (auto _ : State) {
        // Advances by one frame at 60 Hz and is not wrapped, so after about 120 passes it lies
        // beyond the length of the animations.
        clock += 1.0f / 60.0f;
        MarrowSetModelClock(instance, clock);
        // The order matters: the clock must be set before sampling, the composite works on the
        // sampled local pose, and the world pose is built from the result.
        MarrowSampleModelAnimations(instance, 0, Bones, local);
        // Nothing is sampled into layer, so it keeps the contents it was created with. The step is
        // here for its cost, not for a meaningful pose.
        MarrowModulationCompositeLocalPose(local, 0.0f, 1.0f, mask, layer);
        MarrowBuildWorldPose(r.Model->Skeleton, 0, Bones, local, nullptr, world);
        benchmark::DoNotOptimize(MarrowGetWorldPose4x4Array(world));
    }
    State.SetLabel("60 bones, 2 controls, masked composite, world pose");
    MarrowFreeTrackMask(mask);
    MarrowFreeWorldPose(world);
    MarrowFreeLocalPose(layer);
    MarrowFreeLocalPose(local);
    // The controls are freed before the instance they target.
    MarrowFreeControl(controls[0]);
    MarrowFreeControl(controls[1]);
    MarrowFreeModelInstance(instance);
}
BENCHMARK(BM_RuntimeSample60Bones)->Unit(benchmark::kMicrosecond);

// Reference: the format's sampler on the same 2 x 60 tracks, no blending.
void BM_FormatSampleSameTracks(benchmark::State& State) {
    const rig& r = Rig();
    // One flat array for both animations: bone i of animation a is at a * 60 + i, so bone 5 of the
    // second one is at 65. The output array uses the same index.
    std::vector<bound_transform_track> bindings(2 * Bones);
    for (s32 a = 0; a < 2; ++a) {
        for (s32 i = 0; i < Bones; ++i) {
            // Binding is done once, ahead of the loop, so only sampling is timed.
            BindTransformTrack(r.Animations[a]->TrackGroups[0]->TransformTracks[i], &bindings[std::size_t(a * Bones + i)]);
        }
    }
    std::vector<transform> out(2 * Bones);
    sample_context context{};
    context.LocalDuration = Duration;
    f32 clock = 0.0f;
    for (auto _ : State) {
        // Wrapped by hand, because this path has no control to manage the clock. It restarts at
        // zero in the pass after it reaches the duration.
        clock = clock >= Duration ? 0.0f : clock + 1.0f / 60.0f;
        context.LocalClock = clock;
        // The frame index depends on the clock, so it is computed again whenever the clock moves
        // and before any track is sampled.
        SetContextFrameIndex(&context, clock, Duration, 1.0f / 30.0f);
        for (std::size_t t = 0; t < bindings.size(); ++t) {
            SampleTrackUUULocal(context, *bindings[t].SourceTrack, bindings[t], &out[t]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    State.SetLabel("120 track samples");
}
BENCHMARK(BM_FormatSampleSameTracks)->Unit(benchmark::kMicrosecond);

constexpr s32 Vertices = 10000;

#pragma pack(push, 4)
// The deformer reads this memory through SourceType, so members, order and counts must agree with
// that definition: 12 + 12 + 4 + 4 = 32 bytes.
struct source_vertex {
    f32 Position[3];
    f32 Normal[3];
    u8 BoneWeights[4];
    u8 BoneIndices[4];
};
#pragma pack(pop)

const data_type_definition SourceType[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                           DefineMember(Real32Member, "Normal", nullptr, 3),
                                           DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
                                           DefineMember(UInt8Member, "BoneIndices", nullptr, 4), EndOfDefinition()};
// Two groups of three floats, 24 bytes per vertex. The target buffer of the deform benchmark is
// sized from that number.
const data_type_definition TargetType[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                           DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};

// The vertices and bone matrices used by both skinning benchmarks. It is computed without random
// numbers, so both get the same work.
struct skin_data {
    std::vector<source_vertex> Source;
    std::vector<f32> Composites;
    skin_data() : Source(Vertices), Composites(16 * Bones) {
        for (s32 v = 0; v < Vertices; ++v) {
            source_vertex& s = Source[std::size_t(v)];
            for (s32 k = 0; k < 3; ++k) {
                // Spreads positions over 0 to 0.96 in a repeating pattern. Vertex 50 gets 150 % 97
                // = 53, 200 % 97 = 6 and 250 % 97 = 56, so (0.53, 0.06, 0.56).
                s.Position[k] = f32((v * (k + 3)) % 97) * 0.01f;
                s.Normal[k] = k == 1 ? 1.0f : 0.0f;
            }
            // The four add up to 255, which is exactly 1 once each is divided by 255, so the
            // blended matrix keeps its scale.
            const u8 weights[4] = {128, 64, 40, 23};
            for (s32 k = 0; k < 4; ++k) {
                s.BoneWeights[k] = weights[k];
                // Steps of 7 give each vertex four different bones, scattered over the skeleton.
                // Vertex 58 uses 58, 5, 12 and 19.
                s.BoneIndices[k] = u8((v + 7 * k) % Bones);
            }
        }
        for (s32 b = 0; b < Bones; ++b) {
            f32* m = &Composites[std::size_t(16 * b)];
            const f32 a = 0.01f * f32(b);
            // A rotation about z by 0.01 radian per bone, with the translation in the last row.
            // Bone 10 turns by 0.1 and moves by 1 along x. The plain loop relies on this layout
            // when it adds m[12 + j].
            const f32 rows[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0,
                                  0,           0,           1, 0, 0.1f * f32(b), 0,          0, 1};
            std::memcpy(m, rows, sizeof rows);
        }
    }
};

void BM_DeformVertices10k(benchmark::State& State) {
    // Static, so the vertices are built once even if the library calls this function several times
    // to settle the iteration count.
    static const skin_data data;
    const marrow::skeleton& skeleton = *Rig().Model->Skeleton;
    // A mesh whose bindings name the skeleton's bones in order.
    tree_builder b;
    auto* bindings = static_cast<bone_binding*>(b.New(BoneBindingType, Bones));
    for (s32 i = 0; i < Bones; ++i) {
        bindings[i].BoneName = skeleton.Bones[i].Name;
    }
    auto* mesh = static_cast<marrow_mesh*>(b.New(MeshType));
    mesh->BoneBindingCount = Bones;
    mesh->BoneBindings = bindings;
    marrow_mesh_binding* binding = MarrowNewMeshBinding(mesh, &skeleton, &skeleton);
    marrow_world_pose* world = MarrowNewWorldPose(Bones);
    // The matrices are copied straight into the world pose instead of being built from a local
    // pose, so both skinning loops blend the same numbers. The copy is 60 * 16 * 4 = 3840 bytes
    // and needs a pose of at least 60 bones.
    std::memcpy(MarrowGetWorldPoseComposite4x4Array(world), data.Composites.data(), data.Composites.size() * 4);
    marrow_mesh_deformer* deformer = MarrowNewMeshDeformer(SourceType, TargetType, MarrowDeformPositionNormal, 0);
    std::vector<u8> target(std::size_t(Vertices) * 24);
    for (auto _ : State) {
        // The vertex bone numbers refer to the mesh's bindings, and the first array passed here
        // leads from those to skeleton bones. The bindings were made in skeleton order, so the
        // numbers in skin_data address the intended matrices.
        MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding),
                             MarrowGetWorldPoseComposite4x4Array(world), Vertices, data.Source.data(), target.data());
        benchmark::DoNotOptimize(target.data());
    }
    // One item is one vertex, not one call.
    State.SetItemsProcessed(State.iterations() * Vertices);
    State.SetLabel("vertices: items/s / 1000 = vertices/ms");
    MarrowFreeMeshDeformer(deformer);
    MarrowFreeWorldPose(world);
    MarrowFreeMeshBinding(binding);
}
BENCHMARK(BM_DeformVertices10k)->Unit(benchmark::kMicrosecond);

// Reference: the same skinning in host order, with nothing checked.
void BM_PlainSkinningHostOrder10k(benchmark::State& State) {
    static const skin_data data;
    std::vector<f32> target(std::size_t(Vertices) * 6);
    for (auto _ : State) {
        for (s32 v = 0; v < Vertices; ++v) {
            const source_vertex& s = data.Source[std::size_t(v)];
            // Cleared for each vertex, because the four influences are summed into it.
            f32 m[16] = {};
            for (s32 k = 0; k < 4; ++k) {
                const f32 w = f32(s.BoneWeights[k]) * (1.0f / 255.0f);
                const f32* c = &data.Composites[std::size_t(16 * s.BoneIndices[k])];
                for (s32 j = 0; j < 16; ++j) {
                    // The matrices are blended first, so position and normal are each transformed
                    // once rather than once per influence.
                    m[j] += w * c[j];
                }
            }
            f32* out = &target[std::size_t(6 * v)];
            const f32* p = s.Position;
            const f32* n = s.Normal;
            for (s32 j = 0; j < 3; ++j) {
                // Row vector times matrix. The position adds the translation row, while the
                // normal, being a direction, leaves it out.
                out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
                out[3 + j] = n[0] * m[j] + n[1] * m[4 + j] + n[2] * m[8 + j];
            }
        }
        benchmark::DoNotOptimize(target.data());
    }
    State.SetItemsProcessed(State.iterations() * Vertices);
    State.SetLabel("vertices: items/s / 1000 = vertices/ms");
}
BENCHMARK(BM_PlainSkinningHostOrder10k)->Unit(benchmark::kMicrosecond);

// A control on a skeleton of n bones and a track group of n tracks named in
// the opposite order: binding each bone to its track grows n log n.
void BM_RuntimeBindTracksByName(benchmark::State& State) {
    const s32 n = s32(State.range(0));
    sample_tree tree;
    tree_builder& b = tree.Builder;
    curve_builder curves(b);
    auto* bones = static_cast<bone*>(b.New(BoneType, n));
    auto* tracks = static_cast<transform_track*>(b.New(TransformTrackType, n));
    // One identity curve is shared by all the tracks, since this benchmark binds them and never
    // samples them.
    const curve2 identity = curves.Identity(3);
    for (s32 i = 0; i < n; ++i) {
        bones[i].Name = const_cast<char*>(b.String(("bone" + std::to_string(i)).c_str()));
        // A single chain in which bone 0 gets parent -1 and is the root.
        bones[i].ParentIndex = i - 1;
        bones[i].Transform.Orientation[3] = 1.0f;
        // Reverses the order: with 256 bones, bone 0 belongs to track 255. A bone and its track
        // therefore do not share an index, and the name has to be looked up.
        tracks[n - 1 - i].Name = bones[i].Name;
        tracks[n - 1 - i].PositionCurve = identity;
        tracks[n - 1 - i].OrientationCurve = identity;
        tracks[n - 1 - i].ScaleShearCurve = identity;
    }
    auto* s = static_cast<skeleton*>(b.New(SkeletonType));
    s->BoneCount = n;
    s->Bones = bones;
    auto* model = static_cast<marrow_model*>(b.New(ModelType));
    model->Name = const_cast<char*>(b.String("Chain"));
    model->Skeleton = s;
    auto* group = static_cast<track_group*>(b.New(TrackGroupType));
    group->Name = model->Name;
    group->TransformTrackCount = n;
    group->TransformTracks = tracks;
    auto* slots = static_cast<reference_slot<track_group>*>(b.NewPointerArray(1));
    tree_builder::SetSlot(slots, 0, group);
    auto* animation = static_cast<marrow_animation*>(b.New(AnimationType));
    animation->Duration = 1.0f;
    animation->TimeStep = 1.0f / 30.0f;
    animation->TrackGroupCount = 1;
    animation->TrackGroups = slots;
    // The instance is made once and reused, so the loop times only the making, binding and freeing
    // of a control.
    marrow_model_instance* instance = MarrowInstantiateModel(model);
    for (auto _ : State) {
        marrow_controlled_animation_builder* builder = MarrowBeginControlledAnimation(0.0f, animation);
        MarrowSetTrackGroupTarget(builder, 0, instance);
        marrow_control* control = MarrowEndControlledAnimation(builder);
        benchmark::DoNotOptimize(control);
        // Freed in each pass, so controls do not gather on the instance and later passes do the
        // same work as the first.
        MarrowFreeControl(control);
    }
    MarrowFreeModelInstance(instance);
    // Hands n to the library, which fits the measured times to a growth curve.
    State.SetComplexityN(State.range(0));
}
// Runs with 256, 1024, 4096 and 16384 bones, a range wide enough to tell n log n from quadratic
// growth.
BENCHMARK(BM_RuntimeBindTracksByName)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace
