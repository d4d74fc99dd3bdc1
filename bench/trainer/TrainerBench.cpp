// The trainer's per-frame update of a generated 60-bone, 10k-vertex trainer
// with two controls cross-fading, beside the engine's AnimatedModel::Update
// of the same model with one control (goal: at most 1.3x its time); and a
// step change that decodes a 60-bone, 4 s packed raw image ("mrrz") from the
// loader's cache, beside loading the plain raw image ("mrr") of the same
// animation with LoadFileStub (goal: no slower, under 2 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "base/core/Delegate.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PlatformPath.h"
#include "base/serialization/CastManager.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/models/Mesh.h"
#include "platform/dvd/DVD.h"
#include "tools/halctool/CmdMarrowBuild.h"
#include "tools/trainergen/TrainerDescription.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/Trainer.h"

namespace fs = std::filesystem;

namespace {

// Also part of the file paths: BM_AnimatedModelUpdateOneControl spells the name out in its two
// model paths, so a change here must be made there too.
constexpr const char* kName = "bt_trainer";

trainergen::Options BenchOptions() {
    trainergen::Options o;
    o.name = kName;
    o.extraBones = 41;  // 60 bones
    o.segments = 9;     // 10,200 vertices
    o.textured = false;
    return o;
}

// Turns an XML description into a tree, then into bytes, then into the form that goes with the
// path's extension. The first step that fails ends the chain, its message is printed and no file
// is made.
bool Write(const fs::path& path, const std::string& xml) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(xml, &error);
    std::vector<u8> bytes;
    if (!tree || !marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error) ||
        !MarrowFormForOutput(path.string(), &bytes, &error)) {
        std::fprintf(stderr, "bench_trainer: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // An ofstream does not create folders, so they must exist before it opens the file.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
}

// One disc for the whole run: the trainer, its wave in three forms.
struct Disc {
    fs::path root;
    // A member because the resource manager keeps using it through the pointer set in the
    // constructor; it has to live until the destructor clears that pointer.
    Delegate<String, const String&> callback{&PlatformPath::Decode};
    // False as soon as one file could not be generated. Each benchmark checks it first and skips
    // itself with an error.
    bool ok = false;
    Disc() {
        root = fs::temp_directory_path() / ("bench-trainer-" + std::to_string(getpid()));
        const trainergen::Options o = BenchOptions();
        const std::string folder = "wii/Characters/" + o.name + "/";
        // The 4 s here match repetitionSeconds in NewStep, so one repetition is one pass of the
        // wave.
        const std::string wave = trainergen::WaveXml(o, "wave", 4.0f);
        // The same wave XML is written three times, and the extension alone selects the form. The
        // && chain stops at the first failure and leaves the later files unwritten.
        ok = Write(root / (folder + o.name + "_skeleton.mrw"), trainergen::SkeletonXml(o)) &&
             Write(root / (folder + o.name + "_body_mesh.mrw"), trainergen::BodyMeshXml(o)) &&
             Write(root / "wii/Animations/wave.mrwz", wave) && Write(root / "wii/Animations/long.mrrz", wave) &&
             Write(root / "wii/Animations/plain.mrr", wave);
        // The root comes first, then the file system, then the shortcuts, since the two set here
        // are themselves defined through [PFP].
        DVDSetRoot(root.c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        GameShortcuts::SetAll(files);
        files->SetShortcut("[WO_CHAR]", "[PFP]/Characters");
        files->SetShortcut("[ANIM]", "[PFP]/Animations");
        CastManager::Instance()->Init();
        Marrow::Init();
        MarrowUtil::Init();
        MarrowResourceManager::Instance()->SetPlatformPathCallback(&callback);
    }
    ~Disc() {
        // Cleared before the callback member is destroyed, so the manager is not left with a
        // dangling pointer.
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

// Makes a step long enough not to run out: 1000 repetitions of 4 s are 4000 s. The animation is
// loaded into a stub inside the step, so the step must stay at its address; the unique_ptr allows
// the handle to move without moving the step.
std::unique_ptr<ExerciseStep> NewStep(Trainer& trainer, const char* animation) {
    auto step = std::make_unique<ExerciseStep>();
    step->repetitions = 1000;
    step->repetitionSeconds = 4.0f;
    step->duration = 4000.0f;
    AnimationStub* stub = &step->animationStub;
    trainer.LoadExerciseAnimation(String(animation), stub, false);
    return step;
}

void BM_TrainerUpdateTwoControlsFading(benchmark::State& state) {
    if (!TheDisc().ok) {
        state.SkipWithError("no disc");
        return;
    }
    Trainer trainer{String(kName)};
    if (!trainer.Initialize(CData::ClassInfo())) {
        state.SkipWithError("no trainer");
        return;
    }
    // A fade that lasts the whole run.
    const_cast<TrainerSettings&>(trainer.GetSettings()).animationBlendTime = 1e9f;
    // Two steps with the same animation, so both controls in the fade cost the same to evaluate.
    auto a = NewStep(trainer, "wave");
    auto b = NewStep(trainer, "wave");
    trainer.Start();
    trainer.PlayExerciseStep(a.get(), 0.0f, a->duration);
    trainer.PlayExerciseStep(b.get(), -1.0f, b->duration);
    // Step 0 becomes current first, then step 1. The change between them starts the fade, and with
    // the huge blend time above step 0's control stays alive beside the new one.
    trainer.SetClock(0.0f, 0, true);
    trainer.SetClock(1.0f, 1, true);
    // Continues from the clock of the last SetClock call. Clock and Update then advance by the
    // same 1/60 s.
    float t = 1.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        trainer.SetClock(t, 1, false);
        trainer.Update(1.0f / 60.0f);
    }
    // The last control is the one being faded out. If it is gone, part of the run updated only one
    // control, and the result is rejected.
    if (trainer.GetAnimationLoader().GetLastControl() == nullptr) state.SkipWithError("the fade ended");
    state.counters["vertices"] = double(trainergen::VertexCount(BenchOptions()));
    // Playback is stopped while both steps still exist; they are destroyed when the function
    // returns, before the trainer declared above them.
    trainer.Stop();
}
BENCHMARK(BM_TrainerUpdateTwoControlsFading)->Unit(benchmark::kMicrosecond);

void BM_AnimatedModelUpdateOneControl(benchmark::State& state) {
    if (!TheDisc().ok) {
        state.SkipWithError("no disc");
        return;
    }
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* skeleton = manager->LoadFile(String("[WO_CHAR]/bt_trainer/bt_trainer_skeleton.mrw"));
    MarrowFile* meshes = manager->LoadFile(String("[WO_CHAR]/bt_trainer/bt_trainer_body_mesh.mrw"));
    MarrowFile* wave = manager->LoadFile(String("[ANIM]/wave.mrwz"));
    if (!skeleton || !meshes || !wave || skeleton->GetModelDataCount() == 0) {
        state.SkipWithError("no files");
        return;
    }
    AnimatedModel* model = skeleton->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    // Adds every mesh of the body file, so the model carries the same geometry as the trainer it
    // is compared with.
    for (u32 i = 0; i < meshes->GetMeshDataCount(); ++i) {
        MaterialShaderAssembly::Description description;
        MeshData data = meshes->GetMeshData(i);
        model->AddMesh(data.CreateMesh(description), data);
    }
    AnimationControl* control = model->PlayAnimation(wave->GetAnimationData(0), nullptr);
    control->SetLoopCount(0);
    for (auto _ : state) {
        model->Update(1.0f / 60.0f);
        // Timed together with Update, so the bounding box counts as part of the engine's share.
        model->ComputeBoundingBox();
    }
    // The model was built from the data of these files, so it goes before their references are
    // dropped.
    delete model;
    wave->RemoveReference();
    meshes->RemoveReference();
    skeleton->RemoveReference();
}
BENCHMARK(BM_AnimatedModelUpdateOneControl)->Unit(benchmark::kMicrosecond);

// Every iteration a new step becomes current: its 4 s, 60-bone image is
// unpacked from the cached bytes and fixed up; the step before the last is
// destroyed and its image freed.
void BM_StepChangeDecodesFromCache(benchmark::State& state) {
    if (!TheDisc().ok) {
        state.SkipWithError("no disc");
        return;
    }
    Trainer trainer{String(kName)};
    if (!trainer.Initialize(CData::ClassInfo())) {
        state.SkipWithError("no trainer");
        return;
    }
    // Three steps are needed: while one is current and another is the last, the third has had its
    // image freed. With two, the step to switch to could still be decoded and nothing would be
    // unpacked.
    std::vector<std::unique_ptr<ExerciseStep>> steps;
    for (int i = 0; i < 3; ++i) steps.push_back(NewStep(trainer, "long"));
    unsigned long index = 0;
    float t = 0.0f;
    trainer.Start();
    // Queued in vector order, so the index given to SetClock below is the position in steps.
    for (auto& s : steps) trainer.PlayExerciseStep(s.get(), -1e6f, s->duration);
    for (auto _ : state) {
        trainer.SetClock(t, index, true);
        // Goes 0, 1, 2, 0 and so on, so each iteration names a different step from the one before.
        index = (index + 1) % steps.size();
        t += 0.01f;
    }
    // Without a current control no image was decoded, and the measured time would mean nothing.
    if (trainer.GetAnimationLoader().GetCurrentControl() == nullptr) state.SkipWithError("nothing decoded");
    trainer.Stop();
}
BENCHMARK(BM_StepChangeDecodesFromCache)->Unit(benchmark::kMicrosecond);

void BM_LoadFileStubPlainRawImage(benchmark::State& state) {
    if (!TheDisc().ok) {
        state.SkipWithError("no disc");
        return;
    }
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    for (auto _ : state) {
        // A new stub in each iteration, released at its end, so that each pass loads the file
        // again.
        MarrowFile* file = manager->CreateFileStub(String("[ANIM]/plain.mrr"));
        manager->LoadFileStub(file);
        benchmark::DoNotOptimize(file->IsLoaded());
        file->RemoveReference();
    }
}
BENCHMARK(BM_LoadFileStubPlainRawImage)->Unit(benchmark::kMicrosecond);

}  // namespace

