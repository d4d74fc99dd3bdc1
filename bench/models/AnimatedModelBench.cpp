// AnimatedModel::Update of a 60-bone, 10k-vertex skinned model (sample the
// local and world pose, skin position and normal into the big-endian vertex
// buffer), beside the bare runtime's sample + deform of the same data into a
// plain buffer in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/MeshData.h"
#include "engine/animation/ModelData.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/Mesh.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

namespace {

// Measures animating and skinning one generated model in two ways: through the engine's
// AnimatedModel, and through the bare runtime calls as a reference. The model is written as an XML
// description, built into a tree, serialised to bytes and read back, so both rows work from the
// same loaded file. A function-local static holds that file and the one-time runtime set-up, which
// the third benchmark also needs before it loads a file of its own. That third benchmark times
// bounding boxes and mesh bindings on long bone chains and fits a growth curve to the results.
constexpr int Bones = 60;
constexpr int Vertices = 10000;

// Chains of ten bones; each vertex on four bones; two looping animations.
std::string Description() {
    std::ostringstream x;
    x << "<marrow><material name=\"m\"/><skeleton name=\"Rig\">";
    for (int i = 0; i < Bones; ++i) {
        x << "<bone name=\"bone" << i << "\"";
        // Bones 0, 10, 20 and so on get no parent, which gives six separate chains.
        if (i % 10) x << " parent=\"bone" << i - 1 << "\"";
        x << " position=\"0 0.2 0\"/>";
    }
    x << "</skeleton><mesh name=\"Body\" members=\"Position Normal BoneWeights BoneIndices\">";
    // The four weights add up to 255. The bone indices lie 7 apart and wrap at 60, so they always
    // differ within a vertex: vertex 50 uses 50, 57, 4 and 11.
    for (int v = 0; v < Vertices; ++v) {
        x << "<vertex Position=\"" << (v * 3 % 97) * 0.01f << " " << (v * 4 % 97) * 0.01f << " "
          << (v * 5 % 97) * 0.01f << "\" Normal=\"0 1 0\" BoneWeights=\"128 64 40 23\" BoneIndices=\"" << v % Bones
          << " " << (v + 7) % Bones << " " << (v + 14) % Bones << " " << (v + 21) % Bones << "\"/>";
    }
    // Binds the bones in skeleton order, so that a vertex's bone index i means bone i.
    for (int i = 0; i < Bones; ++i) x << "<bind bone=\"bone" << i << "\"/>";
    for (int g = 0; g < 2; ++g) {
        x << "<triangles indices=\"";
        // A strip of 5000 vertices gives 4998 triangles: the last one of the first group uses
        // 4997, 4998 and 4999, and the second group starts at 5000. Together they touch all 10,000
        // vertices.
        for (int t = 0; t < 4998; ++t) {
            const int v = g * 5000 + t;
            x << v << " " << v + 1 << " " << v + 2 << " ";
        }
        x << "\"/>";
    }
    x << "<material name=\"m\"/></mesh><model name=\"Rig\" skeleton=\"Rig\"><mesh name=\"Body\"/></model>";
    for (int a = 0; a < 2; ++a) {
        x << "<animation name=\"a" << a << "\" duration=\"2\"><group name=\"Rig\">";
        for (int i = 0; i < Bones; ++i) {
            // The end key is a turn about x by this angle, written as a quaternion from its half
            // angle. Bone 12 of animation 1 gets 0.3 + 0.2 + 1 = 1.5, hence sin(0.75) and
            // cos(0.75).
            const float angle = 0.3f + 0.1f * float(i % 10) + float(a);
            x << "<track bone=\"bone" << i << "\"><key time=\"0\" position=\"0 0.2 0\" orientation=\"0 0 0 1\"/>"
              << "<key time=\"2\" position=\"0 0.2 0\" orientation=\"" << std::sin(angle / 2) << " 0 0 "
              << std::cos(angle / 2) << "\"/></track>";
        }
        x << "</group></animation>";
    }
    x << "</marrow>";
    return x.str();
}

// Ignores the description and makes a new pair at each call, handed over through the two reference
// parameters; no pointer to it is kept here.
bool Plain(const MaterialShaderAssembly::Description&, ShaderMaterial*& material, Shader*& shader) {
    shader = new Shader();
    material = new ShaderMaterial("BenchMaterial");
    return true;
}

struct Scene {
    MarrowFile* file = nullptr;
    MaterialShaderAssembly::Callback callback{&Plain};
    Scene() {
        MarrowUtil::Init();
        // Registered before the file is loaded and any model is made from it. The address of a
        // member is passed, so the Scene has to stay in place, as the static in TheScene does.
        MaterialShaderAssembly::AddAssemblyCallback(&callback);
        std::string error;
        auto tree = marrow::BuildTreeFromDescription(Description(), &error);
        std::vector<u8> bytes;
        // The writer runs only if a tree was built, and either step can fill error. On failure
        // file stays null, which the benchmarks test before using it.
        if (!tree || !marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) {
            std::fprintf(stderr, "bench_models: %s\n", error.c_str());
            return;
        }
        marrow_file* loaded = marrow::ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
        if (loaded) file = new MarrowFile(loaded, String("bench.mrw"), marrow::GetFileInfo(loaded));
    }
};

const Scene& TheScene() {
    // Built at the first call and then shared, so the set-up and the large description are paid
    // for once, outside the timed loops.
    static const Scene scene;
    return scene;
}

void BM_AnimatedModelUpdate(benchmark::State& state) {
    const Scene& scene = TheScene();
    if (!scene.file) {
        state.SkipWithError("no model");
        return;
    }
    const ModelData model = scene.file->GetModelData(0);
    AnimatedModel* animated = model.CreateAnimatedModel(nullptr, nullptr);
    for (u32 a = 0; a < 2; ++a) {
        AnimationControl* c = animated->PlayAnimation(scene.file->GetAnimationData(a), nullptr);
        c->SetLoopCount(0);
        // The weights 0.6 and 0.4 add up to 1, and the reference row uses the same blend.
        c->SetWeight(a ? 0.4f : 0.6f);
    }
    for (auto _ : state) {
        // At 1/60 second a step the 2-second animations reach their end after 120 iterations, so a
        // longer run depends on the looping set above.
        animated->Update(1.0f / 60.0f);
        // Makes the skinned vertices count as used, so that writing them can't be optimised away.
        benchmark::DoNotOptimize(animated->meshes[0]->vertexBuffer->GetCurrent()->GetData());
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
    state.SetLabel("60 bones, 2 controls, 10k vertices (position + normal); items/s = vertices/s");
    delete animated;
}
BENCHMARK(BM_AnimatedModelUpdate)->Unit(benchmark::kMicrosecond);

// Reference: the runtime calls alone on the same model and vertices.
void BM_BareSampleAndDeform(benchmark::State& state) {
    const Scene& scene = TheScene();
    if (!scene.file) {
        state.SkipWithError("no model");
        return;
    }
    const ModelData model = scene.file->GetModelData(0);
    // The model and its mesh belong to the scene's file; this function frees only what it creates
    // itself.
    const marrow_model* stored = model.GetItem();
    const marrow_mesh* mesh = stored->MeshBindings[0].Mesh;
    marrow_model_instance* instance = MarrowInstantiateModel(stored);
    marrow_control* controls[2];
    for (s32 a = 0; a < 2; ++a) {
        marrow_controlled_animation_builder* b =
            MarrowBeginControlledAnimation(0.0f, scene.file->GetAnimationData(u32(a)).GetItem());
        MarrowSetTrackGroupTarget(b, 0, instance);
        MarrowSetTrackGroupAccumulation(b, 0, 2);
        controls[a] = MarrowEndControlledAnimation(b);
        MarrowSetControlLoopCount(controls[a], 0);
        MarrowSetControlWeight(controls[a], a ? 0.4f : 0.6f);
    }
    marrow_local_pose* local = MarrowNewLocalPose(Bones);
    marrow_world_pose* world = MarrowNewWorldPose(Bones);
    // The same skeleton is passed twice, since the mesh is animated by the skeleton it was bound
    // to.
    marrow_mesh_binding* binding = MarrowNewMeshBinding(mesh, stored->Skeleton, stored->Skeleton);
    // The output layout is three floats of position and three of normal, 24 bytes a vertex. The
    // size of out below must follow any change here.
    const marrow_data_type_definition target[] = {marrow::DefineMember(marrow::Real32Member, "Position", nullptr, 3),
                                                  marrow::DefineMember(marrow::Real32Member, "Normal", nullptr, 3),
                                                  marrow::EndOfDefinition()};
    marrow_mesh_deformer* deformer =
        MarrowNewMeshDeformer(MarrowGetMeshVertexType(mesh), target, MarrowDeformPositionNormal, 0);
    std::vector<u8> out(size_t(Vertices) * 24);
    f32 clock = 0.0f;
    for (auto _ : state) {
        clock += 1.0f / 60.0f;
        // The order matters: the clock decides what is sampled, sampling fills the world pose, and
        // the deformer then reads that pose's composite matrices.
        MarrowSetModelClock(instance, clock);
        MarrowSampleModelAnimationsAccelerated(instance, Bones, nullptr, local, world);
        MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding),
                             MarrowGetWorldPoseComposite4x4Array(world), MarrowGetMeshVertexCount(mesh),
                             MarrowGetMeshVertices(mesh), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
    state.SetLabel("reference: runtime sample + deform of the same data");
    MarrowFreeMeshDeformer(deformer);
    MarrowFreeMeshBinding(binding);
    MarrowFreeWorldPose(world);
    MarrowFreeLocalPose(local);
    MarrowFreeControl(controls[0]);
    MarrowFreeControl(controls[1]);
    MarrowFreeModelInstance(instance);
}
BENCHMARK(BM_BareSampleAndDeform)->Unit(benchmark::kMicrosecond);

// A chain of n bones and a mesh of 4n bindings to its last bone: the rest
// boxes of the mesh and the runtime's binding of its bone names, grown n log n.
std::string ChainDescription(int bones) {
    // Each bone's parent is the one before it, so the last bone is bones - 1 steps from the root.
    std::ostringstream x;
    x << "<marrow><material name=\"m\"/><skeleton name=\"Chain\"><bone name=\"bone0\"/>";
    for (int i = 1; i < bones; ++i) x << "<bone name=\"bone" << i << "\" parent=\"bone" << i - 1 << "\"/>";
    x << "</skeleton><mesh name=\"Skin\" members=\"Position\"><vertex Position=\"0 0 0\"/>"
         "<vertex Position=\"1 0 0\"/><vertex Position=\"0 1 0\"/><triangles indices=\"0 1 2\"/>";
    // All bindings name the deepest bone. Walking up the chain anew for each would take about 4n *
    // n steps: with 256 bones, 1024 bindings of 255 steps each.
    for (int i = 0; i < 4 * bones; ++i) x << "<bind bone=\"bone" << bones - 1 << "\" min=\"-1 -1 -1\" max=\"1 1 1\"/>";
    x << "<material name=\"m\"/></mesh><model name=\"Chain\" skeleton=\"Chain\"><mesh name=\"Skin\"/></model>"
         "</marrow>";
    return x.str();
}

void BM_ModelBindingsOnAChain(benchmark::State& state) {
    // Called for its side effects only: the first call initialises the runtime and registers the
    // material callback, also when this benchmark is run alone.
    TheScene();  // the runtime's set-up
    const int bones = int(state.range(0));
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(ChainDescription(bones), &error);
    std::vector<u8> bytes;
    if (!tree || !marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    marrow_file* loaded = marrow::ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
    MarrowFile* file = loaded ? new MarrowFile(loaded, String("chain.mrw"), marrow::GetFileInfo(loaded)) : nullptr;
    if (!file) {
        state.SkipWithError("no file");
        return;
    }
    const ModelData model = file->GetModelData(0);
    const MeshData skin = model.GetMeshData(0);
    const marrow::skeleton* skeleton = model.GetItem()->Skeleton;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.ComputeBoundingBox(skin));
        marrow_mesh_binding* binding = MarrowNewMeshBinding(skin.GetItem(), skeleton, skeleton);
        benchmark::DoNotOptimize(binding);
        // Freed within the iteration, so the time includes releasing the binding and memory
        // doesn't grow with the iteration count.
        MarrowFreeMeshBinding(binding);
    }
    // The fit is made against the number of bones; the number of bindings is four times that.
    state.SetComplexityN(state.range(0));
    // Each run loads its own file and drops its reference here, unlike the shared scene, which
    // stays loaded.
    file->RemoveReference();
}
// Runs with 256, 1024 and 4096 bones. Complexity without an argument lets the library choose the
// curve that fits best.
BENCHMARK(BM_ModelBindingsOnAChain)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace
