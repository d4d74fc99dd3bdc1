// The game's element base: queued to the active renderer, drawn only through
// its own 2D and 3D hooks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/device/RendererInterface.h"
#include "engine/render/Renderer.h"
#include "workout/scene/KvnGameElement.h"

namespace {

// Puts a recording renderer in place of the active one, queues an element that overrides only its
// update, then calls its render methods, and checks that the element arrived once and that no draw
// call was made.
struct Element : KvnGameElement {
    void Update(float) override {}
};

struct Recorder : RendererInterface {
    void Queue(RenderObject* object) override { queued.push_back(object); }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override { ++drawn; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override { ++drawn; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override { ++drawn; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override { ++drawn; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override { ++drawn; }
    std::vector<RenderObject*> queued;
    int drawn = 0;
};

TEST(KvnGameElementTest, QueueHandsItselfToTheActiveRendererAndRenderDrawsNothing) {
    Recorder recorder;
    RendererInterface* before = Renderer::activeRenderer;
    Renderer::activeRenderer = &recorder;
    Element element;
    element.Queue();
    element.Render(&recorder);
    element.Render2d();
    element.Render3d();
    // Put back before the checks: ASSERT_EQ leaves the test when it fails, and the global pointer
    // would then still name the recorder, which dies with this function. Later tests in the same
    // process would queue into it.
    Renderer::activeRenderer = before;
    ASSERT_EQ(1u, recorder.queued.size());
    EXPECT_EQ(&element, recorder.queued[0]);
    EXPECT_EQ(0, recorder.drawn);
}

}  // namespace
