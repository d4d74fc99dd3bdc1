// The trainer's four dynamic lightmaps with its lights (default: sun and
// three ambient lights; skin: sun, subdermal and three ambient; rim; skin
// rim: eleven 64 x 64 quads on the indirect unit) beside as many 64 x 64
// quads through the engine's TextureShader, in the same run, at 1 and 8
// drawing workers. Goal: within 2 x the reference. Each iteration renders
// all four (or draws the eleven quads) and waits for the drawing to finish.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "effects/DynamicLightmap.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"

namespace {

constexpr unsigned kLightmapQuads = 11;

// A 256 x 4 grey ramp (a 24-bit TGA), brighter to the right.
std::vector<u8> LightmapBenchRamp() {
    std::vector<u8> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 24, 0x20};
    for (u32 y = 0; y < 4; ++y) {
        for (u32 x = 0; x < 256; ++x) b.insert(b.end(), {u8(x), u8(x), u8(x)});
    }
    return b;
}

// The device (unless another benchmark of the run brought it up), a ramp
// folder, the lightmaps lit as the trainer lights them, and the reference.
struct LightmapScene {
    LightmapScene() {
        OSSetVirtualTime(true);
        RenderDevice* device = RenderDevice::Instance();
        if (device->GetBackBuffer() == nullptr) {
            BackBufferDescription d;
            d.vSync = false;
            device->Init(d);
            RenderEngine::Instance()->Init();
            device->GetCriticalSection().Lock();
        }
        ShaderManager::Instance()->Init();
        folder = std::filesystem::temp_directory_path() / ("lightmap-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<u8> ramp = LightmapBenchRamp();
        std::ofstream(folder / "ramp.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(ramp.data()), std::streamsize(ramp.size()));
        DVDSetRoot(folder.c_str());
        FileSystem::Instance()->Init();
        TextureManager::Instance()->Init();

        const unsigned lights[4] = {4, 5, 1, 1};
        const Vector3 directions[5] = {{0.3f, -0.8f, 0.5f}, {0.3f, -0.8f, 0.5f}, {1, 0, 0}, {-1, 0.2f, 0}, {0, 1, 0}};
        for (unsigned m = 0; m < 4; ++m) {
            maps[m] = new DynamicLightmap();
            maps[m]->Init();
            maps[m]->color = Color(1.0f, 1.0f, 1.0f, 0.5f);
            maps[m]->clearWithAmbient = m < 2;
            maps[m]->ambientColor = Color(0.2f, 0.2f, 0.25f);
            for (unsigned i = 0; i < lights[m]; ++i) {
                DynamicLightmapLight& light = maps[m]->lights[i];
                light.direction = m < 2 ? directions[i] : Vector3(0, 0, 1);
                light.color = Color(0.6f, 0.55f, 0.5f, i == 0 ? 1.0f : 0.0f);
                light.LoadLightRamp(String("/ramp.tga"));
                light.active = true;
            }
        }
        view.SetTranslation(Vector3(0.0f, -100.0f, -400.0f));

        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        plain = ShaderManager::Instance()->CreateShader("TextureShader");
        plainMaterial = new TextureShaderMaterial();
        plainMaterial->SetTexture(maps[0]->lights[0].GetLightRamp(), 0);
        VertexDescription d;
        d.Add(AttributeDescription(AttributeDescription::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(AttributeDescription::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        declaration = new VertexDeclaration(d);
    }
    std::filesystem::path folder;
    DynamicLightmap* maps[4] = {};
    Matrix4 view;
    OrthogonalCamera* camera = nullptr;
    Shader* plain = nullptr;
    ShaderMaterial* plainMaterial = nullptr;
    VertexDeclaration* declaration = nullptr;
};

// Removes the ramp folder when the process ends; touches nothing else.
struct LightmapFolderRemover {
    std::filesystem::path folder;
    ~LightmapFolderRemover() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

LightmapScene& TheLightmapScene() {
    // Never destroyed: the lightmaps' textures belong to the device, which
    // may be gone when the statics are. Only the ramp folder is removed.
    static LightmapScene* scene = new LightmapScene;
    static LightmapFolderRemover remover{scene->folder};
    return *scene;
}

void BM_DynamicLightmapsTrainerLights(benchmark::State& state) {
    LightmapScene& scene = TheLightmapScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    for (auto _ : state) {
        for (DynamicLightmap* map : scene.maps) map->Render(scene.view);
        GXDrawDone();
    }
    state.SetItemsProcessed(s64(state.iterations()) * kLightmapQuads);
    GXHostSetWorkerCount(0);
}
// Argument: drawing workers (1 = the calling thread only).
BENCHMARK(BM_DynamicLightmapsTrainerLights)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Reference: eleven 64 x 64 quads of the ramp through TextureShader.
void BM_DynamicLightmapsTextureShaderReference(benchmark::State& state) {
    LightmapScene& scene = TheLightmapScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(scene.camera);
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, 0);
    states.Set(RenderState::DepthTest, 0);
    for (auto _ : state) {
        for (unsigned q = 0; q < kLightmapQuads; ++q) {
            const float x = float(q % 8) * 64.0f, y = float(q / 8) * 64.0f;
            RenderImmediate::Begin(scene.plain, scene.plainMaterial, scene.declaration, PRIMITIVE_QUADS, 4, 1);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners) {
                GXPosition3f32(x + c[0] * 64.0f, y + c[1] * 64.0f, 0.5f);
                GXTexCoord2f32(c[0], c[1]);
            }
            RenderImmediate::End();
        }
        GXDrawDone();
    }
    states.Reset();
    engine->PopCamera();
    state.SetItemsProcessed(s64(state.iterations()) * kLightmapQuads);
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_DynamicLightmapsTextureShaderReference)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
