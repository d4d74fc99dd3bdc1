// A level initialised on a loader thread files its batches while the main
// thread keeps drawing through the render queue: the queue's lock keeps the
// handler table and the lists whole (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/CastManager.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/device/QuietRenderer.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"
#include "workout/level/TestLevel.h"

namespace {

// Queue renders on the calling thread at once, so a frame is finished when the call returns. The
// count is a plain int, so drawing has to stay on one thread. The using line keeps the base's
// other RenderPrimitives overloads visible beside the one overridden here.
class DrawCounter : public QuietRenderer {
public:
    using QuietRenderer::RenderPrimitives;
    void Queue(RenderObject* object) override { object->Render(this); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override { ++draws; }
    int draws = 0;
};

TEST(LevelFilingThreadsTest, TheLoaderFilesWhileTheMainThreadDraws) {
    const std::filesystem::path disc = tooltest::WorkFolder("level_threads_disc");
    std::string xml = "<gimg><material name=\"M\" shader=\"ColorShader\"/><model name=\"Level\">";
    for (int i = 0; i < 40; ++i) {
        // The depth runs from 5 to 14 and repeats every ten meshes, so the triangles do not all
        // lie in one plane.
        const std::string z = std::to_string(5 + i % 10);
        const char* kinds[] = {"ground", "sky", "pool", "water", "glass", "animate_grass", "cloud", "leaves"};
        // The kind goes round by i % 8, so 40 meshes give five of each kind. The number behind it
        // keeps the names apart, as in ground0 and ground8.
        xml += "<mesh name=\"" + std::string(kinds[i % 8]) + std::to_string(i) +
               "\"><attribute usage=\"9\" type=\"0\" count=\"3\" values=\"-1 -1 " + z + " 1 -1 " + z + " 0 1 " + z +
               "\"/><batch material=\"M\" triangles=\"0 1 2\"/></mesh>";
    }
    xml += "</model></gimg>";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(GimgWriter::Build(xml, &bytes, &error)) << error;
    std::filesystem::create_directories(disc / "wii/Environments/lv_threads");
    // The same bytes go into four files, and each file becomes a model group of its own in the
    // level.
    for (int f = 0; f < 4; ++f) {
        tooltest::Spit(disc / "wii/Environments/lv_threads" / ("part" + std::to_string(f) + ".gimg"),
                       std::string(bytes.begin(), bytes.end()));
    }

    DVDSetRoot(disc.string().c_str());
    FileSystem* files = FileSystem::Instance();
    files->Init();
    GameShortcuts::SetAll(files);
    // This makes the level's name resolve to the folder under wii/Environments where the files
    // were just written, so it has to be set before the loader starts.
    files->SetShortcut("[WO_ENV]", "[PFP]/Environments");
    CastManager::Instance()->Init();
    TextureManager::Instance()->Init();
    RenderEngine* engine = RenderEngine::Instance();
    engine->Init();
    engine->PushViewMatrix(Matrix4::IDENTITY);
    engine->PushProjectionMatrix(Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 100.0f));
    DrawCounter counter;
    RendererInterface* previous = Renderer::activeRenderer;
    Renderer::activeRenderer = &counter;
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    DefaultGimgBatchTypeHandler* fallback = queue->GetDefaultTypeHandler();
    queue->Queue(fallback);  // the drawing thread is the main one

    // Its materials hold textures: gone before the texture manager.
    auto owned = std::make_unique<TestLevel>();
    // The level is on the heap so that it can be destroyed before the managers shut down. A plain
    // local would live until the end of the test.
    TestLevel& level = *owned;
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        level.Init(String("lv_threads"));
        loaded = true;
    });
    int frames = 0;
    // Draws for as long as the loader files batches, and at least three frames even if it finishes
    // first. A frame may meet a level that is only partly filed.
    while (!loaded || frames < 3) {
        queue->Queue(fallback);
        ++frames;
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_EQ(level.GetModelStore().GetModelGroups().size(), 4u);
    // How much the frames above drew depends on timing, so the count starts again here, after the
    // join, for one render of the complete level.
    counter.draws = 0;
    level.Render();
    // 40 meshes a file: ground and leaves by default and transparent double-sided,
    // water left out without a controller (5 of 40).
    EXPECT_EQ(counter.draws, 4 * 35);
    level.Exit();
    owned.reset();

    // The counter is a local, so the global renderer pointer is restored before the queue and the
    // engine are taken down.
    Renderer::activeRenderer = previous;
    GimgRenderQueue::AtExit();
    engine->PopProjectionMatrix();
    engine->PopViewMatrix();
    engine->Exit();
    CastManager::Instance()->Exit();  // the material casts' entries hold textures too
    TextureManager::Instance()->Exit();
    files->RemoveShortcut("[WO_ENV]");
    files->Exit();
    std::filesystem::remove_all(disc);
}

}  // namespace
