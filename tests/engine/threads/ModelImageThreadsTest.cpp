// A model image imported on a loader thread while the main thread draws:
// the import's checking walk makes and drops vertex declarations of its own
// while the drawing thread binds others (ThreadSanitizer checks that the
// two never touch the same memory unordered).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/GimgImporter.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgOption.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"

namespace {

class ModelImageThreadsTest : public devicetest::DeviceTest {};

VertexDescription Layout(unsigned colors) {
    VertexDescription d;
    d.Add(AttributeDescription(AttributeDescription::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    for (unsigned i = 0; i < colors; ++i) {
        d.Add(AttributeDescription(AttributeDescription::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, i, 0));
    }
    return d;
}

TEST_F(ModelImageThreadsTest, ALoaderImportsWhileTheMainThreadBinds) {
    std::string xml = "<gimg><material name=\"M\" shader=\"ColorShader\"/><model name=\"m\">";
    for (int i = 0; i < 8; ++i) {
        xml += "<mesh name=\"mesh" + std::to_string(i) +
               "\"><attribute usage=\"9\" type=\"0\" count=\"3\" values=\"0 0 0 1 0 0 0 1 0\"/>"
               "<attribute usage=\"11\" type=\"1\" count=\"4\" values=\"1 2 3 4 5 6 7 8 9 10 11 12\"/>"
               "<batch material=\"M\" triangles=\"0 1 2\"/></mesh>";
    }
    xml += "</model></gimg>";
    std::vector<u8> image;
    std::string error;
    ASSERT_TRUE(GimgWriter::Build(xml, &image, &error)) << error;

    // Two buffers bound in turn, 16 times a frame: every frame programs
    // declarations anew. Each unbind stamps a sync label whose break point
    // waits until the processor passes it or the frame is presented. The
    // processor lags behind the drawing thread here (deferred), as on a
    // loaded machine: a frame ends with its present, as the program's do, or
    // the labels of every frame drawn while the loader works would pile up
    // past the 2,048 break points one frame may hold (a fatal error).
    GXHostSetDeferred(true);
    constexpr int kBindsPerFrame = 16;
    constexpr int kLeastFrames = int(BroadwayHollywoodSync::kBreakPointRingSize) / (2 * kBindsPerFrame) + 1;
    VertexBuffer* a = new VertexBuffer(Layout(1), 3, VERTEX_BUFFER_USAGE_STATIC, false);
    VertexBuffer* b = new VertexBuffer(Layout(2), 3, VERTEX_BUFFER_USAGE_STATIC, false);
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    auto frame = [&] {
        lock.Lock();
        for (int i = 0; i < kBindsPerFrame; ++i) {
            for (VertexBuffer* buffer : {a, b}) {
                buffer->GetCurrent()->Bind(buffer->GetDescription(), GX_INDEX16);
                buffer->GetCurrent()->Unbind();
            }
        }
        RenderDevice::Instance()->GetBackBuffer()->Present();
        lock.Unlock();
    };
    frame();
    lock.Unlock();  // the fixture held it

    std::atomic<bool> done{false};
    std::atomic<int> imported{0};
    std::thread loader([&] {
        for (int round = 0; round < 6; ++round) {
            std::vector<u8> bytes = image;
            std::vector<GimgModel*> models;
            std::vector<GimgOption*> options;
            if (GimgImporter::Instance()->Import(bytes.data(), unsigned(bytes.size()), models, options)) {
                imported.fetch_add(int(models.size()));
            }
            for (GimgModel* m : models) delete m;
            for (GimgOption* o : options) delete o;
        }
        done = true;
    });
    int frames = 0;
    // More frames than one frame's break points would take labels of: at
    // least as many as on a loaded machine while the loader works.
    while (!done || frames < kLeastFrames) {
        frame();
        ++frames;
        std::this_thread::yield();
    }
    loader.join();
    lock.Lock();
    EXPECT_EQ(6, imported.load());
    a->RemoveReference();
    b->RemoveReference();
}

}  // namespace
