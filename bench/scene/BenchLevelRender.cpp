// TestLevel::Render of the demo disc's level (fog, the scene's, pool and
// water passes through the level's handlers, the props) beside the same
// batches drawn through one default handler alone, in the same run. The
// renderer draws nothing: the level's own cost is what is measured.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/core/Delegate.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PathUtil.h"
#include "base/files/PlatformPath.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/CastManager.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderObject.h"
#include "engine/render/Renderer.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "workout/level/TestLevel.h"

namespace {

class NoOpRenderer : public RendererInterface {
public:
    void Queue(RenderObject* object) override { object->Render(this); }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall& call) override {
        benchmark::DoNotOptimize(call.commandBuffer);
        ++draws;
    }
    long draws = 0;
};

String TexturePath(const String& path) { return PathUtil::ChangeExtension(PlatformPath::Decode(path), String("q5")); }

// The build's disc beside the program's folder (build/PRESET/bin/..).
std::string Disc() { return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "disc").string(); }

// The demo level loaded as the game loads it, seen from the workout camera's
// start, with a second default handler holding every batch of the level.
struct Scene {
    Scene() : animationPaths(&PlatformPath::Decode), texturePaths(&TexturePath) {
        OSSetVirtualTime(true);
        DVDSetRoot(Disc().c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        DataFileSystem::Instance()->Init();
        files->AddFileDevice(new DataFileDevice(), 1);
        GameShortcuts::SetAll(files);
        files->SetShortcut("[WO_ENV]", "[PFP]/Environments");
        CastManager::Instance()->Init();
        Marrow::Init();
        MarrowUtil::Init();
        MarrowResourceManager::Instance()->SetPlatformPathCallback(&animationPaths);
        TextureManager::Instance()->Init();
        TextureManager::Instance()->SetPlatformPathCallback(&texturePaths);
        RenderEngine* engine = RenderEngine::Instance();
        engine->Init();
        engine->PushViewMatrix(Matrix4Util::CreateLookAt(Vector3(-2.57f, 1.3f, 3.06f), Vector3(0, 1, 0), Vector3::Y_AXIS));
        engine->PushProjectionMatrix(Matrix4Util::CreatePerspectiveProjection(0.6606f, 640.0f / 480.0f, 0.1f, 200.0f));
        Renderer::activeRenderer = &renderer;
        Open();
    }
    // One level may be live at a time: a run's level ends with the run, so a
    // later case that starts the game can load its own.
    void Open() {
        if (level != nullptr) return;
        level = std::make_unique<TestLevel>();
        level->Init(String("demo_level"));
        level->SetCameraController(&controller);
        GimgRenderQueue* queue = GimgRenderQueue::Instance();
        queue->RegisterTypeHandler(&alone);
        for (const GimgModelGroup* group : level->GetModelStore().GetModelGroups()) queue->Filter(*group, &alone);
    }
    void Close() {
        if (level == nullptr) return;
        GimgRenderQueue::Instance()->RemoveTypeHandler(&alone);
        level->Exit();
        level.reset();
    }
    NoOpRenderer renderer;
    Delegate<String, const String&> animationPaths;
    Delegate<String, const String&> texturePaths;
    FreeFlyController controller;
    std::unique_ptr<TestLevel> level;
    DefaultGimgBatchTypeHandler alone;
};

Scene* gScene = nullptr;  // left alive: the benchmarks end with the process

Scene& TheScene() {
    if (gScene == nullptr) gScene = new Scene();
    gScene->Open();
    return *gScene;
}

void CloseScene(const benchmark::State&) {
    if (gScene != nullptr) gScene->Close();
}

void BM_LevelRender(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.renderer.draws = 0;
    for (auto _ : state) scene.level->Render();
    state.counters["draws"] = benchmark::Counter(double(scene.renderer.draws) / double(state.iterations()));
}
BENCHMARK(BM_LevelRender)->Teardown(&CloseScene);

// Reference: the level's batches through one default handler, one pass.
void BM_LevelBatchesDefaultHandlerReference(benchmark::State& state) {
    Scene& scene = TheScene();
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    scene.renderer.draws = 0;
    for (auto _ : state) queue->Queue(&scene.alone);
    state.counters["draws"] = benchmark::Counter(double(scene.renderer.draws) / double(state.iterations()));
}
BENCHMARK(BM_LevelBatchesDefaultHandlerReference)->Teardown(&CloseScene);

}  // namespace
