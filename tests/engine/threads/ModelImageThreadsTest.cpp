// A model image imported on a loader thread while the main thread draws:
// the import's checking walk makes and drops vertex declarations of its own
// while the drawing thread binds others (ThreadSanitizer checks that the
// two never touch the same memory unordered).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

    // Two buffers bound in turn: every frame programs a declaration anew.
    VertexBuffer* a = new VertexBuffer(Layout(1), 3, VERTEX_BUFFER_USAGE_STATIC, false);
    VertexBuffer* b = new VertexBuffer(Layout(2), 3, VERTEX_BUFFER_USAGE_STATIC, false);
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    auto frame = [&] {
        lock.Lock();
        for (VertexBuffer* buffer : {a, b}) {
            buffer->GetCurrent()->Bind(buffer->GetDescription(), GX_INDEX16);
            buffer->GetCurrent()->Unbind();
        }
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
    while (!done || frames < 3) {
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
