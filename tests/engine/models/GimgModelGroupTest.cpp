// Model groups loaded from files the writer made, filed into the render queue
// and drawn headless through the graphics stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/support/LargestRequest.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"

namespace fs = std::filesystem;

namespace {

// A quad of one colour at x0..x1, y0..y1 (screen pixels), depth 0.5.
std::string Quad(const char* name, const char* material, int x0, int y0, int x1, int y1, const char* rgba) {
    // The trailing space keeps the four copies joined below apart. "0 0 0 255 " repeated four
    // times reads as sixteen numbers, one colour of four for each corner.
    const std::string c = std::string(rgba) + " ";
    char pos[256];
    // The corners run round the rectangle, so the triangles 0 1 2 and 0 2 3 below share the
    // diagonal from (x0, y0) to (x1, y1) and cover it without a gap.
    std::snprintf(pos, sizeof pos, "%d %d 0.5 %d %d 0.5 %d %d 0.5 %d %d 0.5", x0, y0, x1, y0, x1, y1, x0, y1);
    return std::string("<mesh name='") + name + "'>" + "<attribute usage='9' type='0' count='3' values='" + pos +
           "'/><attribute usage='11' type='1' count='4' values='" + c + c + c + c + "'/>" + "<batch material='" +
           material + "' triangles='0 1 2 0 2 3'/></mesh>";
}

// Gives each test its own directory as the disc root, plus the file system, shader and assembly
// singletons that loading a group relies on. Tests write a file with Write, then load it by its
// path under that root.
class GimgModelGroupTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        static std::atomic<int> counter{0};
        // The process id keeps test processes running at once apart, and the counter does the same
        // for the tests within one process.
        root = fs::temp_directory_path() /
               ("gimg-groups-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root);
        // From here on a disc path such as "/scene.gimg" names the file that Write puts in root.
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        // Only the address is handed over, so the callback is a fixture member and lives until
        // TearDown calls Exit.
        MaterialShaderAssembly::AddAssemblyCallback(&callback);
        previous = Renderer::activeRenderer;
        Renderer::activeRenderer = &renderer;
    }
    void TearDown() override {
        // The queue goes first, while the renderer, shaders and materials it worked with are still
        // set up. The next test then starts with a fresh one.
        GimgRenderQueue::AtExit();
        Renderer::activeRenderer = previous;
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        fs::remove_all(root);
        DeviceTest::TearDown();
    }
    void Write(const std::string& name, const std::string& xml) {
        std::vector<u8> image;
        std::string error;
        // A failed build ends only this helper, with the writer's message, and no file is created.
        ASSERT_TRUE(GimgWriter::Build(xml, &image, &error)) << error;
        // The stream is a temporary, closed at the end of the statement, so the whole image is in
        // the file before a group loads it.
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }

    // "paint" gets a colour pair; any other material is answered with none.
    bool Assemble(const MaterialShaderAssembly::Description& d, ShaderMaterial*& material, Shader*& shader) {
        // Returning true with both outputs untouched still answers the request. That is how the
        // 'none' quad in the drawing test ends up with nothing to draw.
        if (std::strcmp(d.materialName.c_str(), "paint") != 0) return true;
        material = new ColorShaderMaterial();
        shader = ShaderManager::Instance()->CreateShader("ColorShader");
        return true;
    }

    fs::path root;
    MaterialShaderAssembly::Callback callback{this, &GimgModelGroupTest::Assemble};
    ImmediateRenderer renderer;
    RendererInterface* previous = nullptr;
};

}  // namespace

TEST_F(GimgModelGroupTest, LoadedGroupHasNamesAndOptions) {
    Write("scene.gimg", "<gimg><material name='paint' shader='ColorShader'/>"
                        "<model name='AnimateTree'>" + Quad("leaves", "paint", 0, 0, 1, 1, "0 0 0 255") +
                        "</model><model name='rock'/>"
                        "<option type='0' value='0 -1 0'/></gimg>");
    GimgModelGroup group("/scene.gimg");
    ASSERT_EQ(group.models.size(), 2u);
    EXPECT_NE(group.image, nullptr);
    // DVD reads and GX display lists both need memory aligned to 32 bytes, and the loaded image
    // has to meet that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group.image) % 32, 0u);
    EXPECT_STREQ(group.models[0]->GetName().c_str(), "AnimateTree");
    EXPECT_STREQ(group.models[0]->meshes[0]->name.c_str(), "leaves");
    EXPECT_STREQ(group.models[1]->GetName().c_str(), "rock");
    ASSERT_EQ(group.options.size(), 1u);
    // The middle number of the option's value '0 -1 0' arrives as y.
    EXPECT_EQ(group.options[0]->y, -1.0f);
    group.Unload();
    EXPECT_TRUE(group.models.empty());
    EXPECT_TRUE(group.options.empty());
    EXPECT_EQ(group.image, nullptr);
    group.Unload();  // twice changes nothing
    EXPECT_EQ(group.image, nullptr);
    // Loading again works on the same group; a failed load empties it.
    EXPECT_TRUE(group.Load("/scene.gimg"));
    EXPECT_EQ(group.models.size(), 2u);
    EXPECT_FALSE(group.Load("/missing.gimg"));
    EXPECT_TRUE(group.models.empty());
    EXPECT_EQ(group.image, nullptr);
}

TEST_F(GimgModelGroupTest, FailedFilesLeaveEmptyGroups) {
    // A full 16 bytes, but with 04 as the fourth byte; the next file has 03 there and is one byte
    // shorter. The length is passed explicitly because the data holds zeros, at which a C string
    // would end.
    std::ofstream(root / "bad.gimg", std::ios::binary).write("\xAF\xFE\x00\x04\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::ofstream(root / "short.gimg", std::ios::binary).write("\xAF\xFE\x00\x03\0\0\0\0\0\0\0\0\0\0\0", 15);
    for (const char* path : {"/missing.gimg", "/bad.gimg", "/short.gimg"}) {
        GimgModelGroup group(path);
        EXPECT_TRUE(group.models.empty()) << path;
        EXPECT_TRUE(group.options.empty()) << path;
        EXPECT_EQ(group.image, nullptr) << path;
    }
}

// A length the heaps cannot hold (a packed member may claim 1,032 times
// what it stores): the group has no models, and no block of the claimed
// size is asked for.
TEST_F(GimgModelGroupTest, AClaimTheHeapsCannotHoldLeavesTheGroupEmpty) {
    const std::uintmax_t claim = 301585000;
    std::ofstream(root / "claimed.gimg", std::ios::binary).write("\xAF\xFE\x00\x03", 4);
    // Growing the file keeps the four bytes written above and makes the rest read as zeros, so its
    // length alone becomes the claim of 301,585,000 bytes.
    fs::resize_file(root / "claimed.gimg", claim);  // sparse: no disc space
    // Both watchers are set up before the group, so the requests made during its load fall within
    // their scope.
    const enginetest::LargestRequest watch;
    const enginetest::OutOfMemoryCalls outOfMemory;
    GimgModelGroup group("/claimed.gimg");
    EXPECT_TRUE(group.models.empty());
    EXPECT_EQ(group.image, nullptr);
    EXPECT_LT(watch.Largest(), claim);
    // The load has to turn the length down itself. Trying the allocation and recovering from its
    // failure would show up here as a call.
    EXPECT_EQ(outOfMemory.Calls(), 0);
}

TEST_F(GimgModelGroupTest, StaticModelDrawsThroughTheQueue) {
    // A red quad on screen, a green one off screen (culled) and a blue one
    // whose material assembles to nothing (never filed).
    Write("scene.gimg", "<gimg><material name='paint' shader='ColorShader'/><material name='none' shader='X'/>"
                        "<model name='m'>" + Quad("red", "paint", 100, 100, 200, 180, "255 0 0 255") +
                        Quad("green", "paint", -500, -500, -400, -400, "0 255 0 255") +
                        Quad("blue", "none", 220, 100, 300, 180, "0 0 255 255") + "</model></gimg>");
    // On the heap, so that the group can be deleted halfway while the queue and camera carry on.
    GimgModelGroup* group = new GimgModelGroup("/scene.gimg");
    ASSERT_EQ(group->models.size(), 1u);
    OrthogonalCamera camera;
    camera.Update(0.0f);
    RenderEngine::Instance()->PushCamera(&camera);
    RenderEngine::Instance()->ApplyMatrices();
    PassColor();
    RenderStatesBuffer states;
    // With culling off, the winding of the quads on screen does not decide whether they show.
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    RenderStatesCache::Flush();
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);

    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    // A null handler lets each mesh find the handler that claims it. None is registered here, so
    // the meshes fall to the default one.
    queue->Filter(*group, nullptr);
    DefaultGimgBatchTypeHandler* handler = queue->GetDefaultTypeHandler();
    EXPECT_EQ(queue->GetEntries(handler)->size(), 2u);  // red and green
    queue->Queue(handler);
    // Filing does not look at the camera: the green quad has an entry but fails the culling in
    // Queue, so only red gets a sort key.
    EXPECT_EQ(queue->GetSortKeys().size(), 1u);
    EXPECT_EQ(GXHostGetError(), 0u) << GXHostGetErrorText();
    // The middle of the red quad, which spans x 100 to 200 and y 100 to 180.
    const GXColor red = GXHostReadEfbColor(150, 140);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g + red.b, 40);
    // The middle of where the blue quad would be, x 220 to 300. Black here shows that it was not
    // drawn.
    const GXColor blue = GXHostReadEfbColor(260, 140);
    EXPECT_LT(blue.r + blue.g + blue.b, 40);
    const GXColor outside = GXHostReadEfbColor(150, 300);
    EXPECT_LT(outside.r + outside.g + outside.b, 40);

    // Gone from the queue with its group: the next pass draws nothing.
    queue->Remove(*group);
    // The entries are already out of the queue, so deleting the group frees meshes that the queue
    // no longer refers to.
    delete group;
    // Without this clear the red pixels of the first pass would still be there and the check below
    // would fail.
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    queue->Queue(handler);
    const GXColor after = GXHostReadEfbColor(150, 140);
    EXPECT_LT(after.r + after.g + after.b, 40);

    states.Reset();
    // The camera is a local pushed by address, so it has to leave the stack before the test
    // returns.
    RenderEngine::Instance()->PopCamera();
}
