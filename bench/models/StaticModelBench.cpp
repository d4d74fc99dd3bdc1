// The static-model render queue's pass (cull + sort + submit) beside the same
// entries submitted unculled, and model image import beside a memcpy of the
// file.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/GimgBatchTypeHandler.h"
#include "engine/models/GimgImporter.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderObject.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTime.h"

namespace {

// Measures the render queue and the model importer, each beside a plain reference. For the queue,
// one shared scene files the same meshes twice: in the queue, which culls and sorts them, and in a
// flat list that the reference submits in full. Drawing goes to a renderer that does nothing, so
// the time is spent on the processor side. For the importer, an image is built in memory byte by
// byte, then imported repeatedly with one shared material and shader, and the reference copies the
// same bytes.
constexpr u32 kEntries = 2000;

// Draws nothing: the queue's own cost is what is measured.
class NoOpRenderer : public RendererInterface {
public:
    // Renders the object at once instead of holding it back, so its work falls inside the timed
    // call and Submit has nothing left to do.
    void Queue(RenderObject* object) override { object->Render(this); }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    // Marks the command buffer as used, so that the compiler can't drop the submission as having
    // no effect.
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall& call) override {
        benchmark::DoNotOptimize(call.commandBuffer);
    }
};

class SortedHandler : public GimgBatchTypeHandler {
public:
    bool IsType(GimgMesh*) const override { return true; }
    bool RequiresSorting() override { return true; }
    // Asks for the sort by distance, so the sorting cost is part of the measured pass.
    bool SortFrontToBack() override { return true; }
};

// 2,000 one-batch meshes scattered around the eye; about half lie in view.
struct Scene {
    Scene() {
        OSSetVirtualTime(true);
        RenderEngine::Instance()->Init();
        RenderEngine::Instance()->PushViewMatrix(Matrix4::IDENTITY);
        // A field of view of 90 degrees (pi/2) with aspect 1: at distance d the view reaches d to
        // each side, between depths 1 and 500.
        RenderEngine::Instance()->PushProjectionMatrix(
            Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 500.0f));
        // Stores the address of a member, so the Scene must not move or be destroyed while the
        // renderer is active.
        Renderer::activeRenderer = &renderer;
        group = new GimgModelGroup(nullptr);
        group->models.push_back(new GimgModel());
        shader = new Shader();
        material = new ShaderMaterial("BenchMaterial");
        u32 seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
            // which a float holds exactly. The fixed seed makes the first draw 342300 / 2^24,
            // about 0.0204.
            return float(seed >> 8) / float(1u << 24);
        };
        for (u32 i = 0; i < kEntries; ++i) {
            GimgMesh* mesh = new GimgMesh();
            // Centres range over -200 to 200 in x, -50 to 50 in y and -100 to 300 in z, so some
            // meshes lie on either side of the eye.
            const Vector3 c((next() - 0.5f) * 400.0f, (next() - 0.5f) * 100.0f, (next() - 0.25f) * 400.0f);
            mesh->boundingBox = AxisAlignedBox(c - Vector3(2, 2, 2), c + Vector3(2, 2, 2));
            // All batches share one shader and one material, so a reference is added for each
            // batch before the pair is passed to it.
            shader->AddReference();
            material->AddReference();
            mesh->AddBatch(material, shader, nullptr, mesh->boundingBox);
            group->models[0]->meshes.push_back(mesh);
        }
        GimgRenderQueue::Instance()->RegisterTypeHandler(&handler);
        // Runs after the meshes have their batches, since it files what the group holds at this
        // moment. The next line collects the same batches for the reference.
        GimgRenderQueue::Instance()->Filter(*group, &handler);
        for (GimgMesh* m : group->models[0]->meshes) m->FilterBatches(unculled);
    }
    NoOpRenderer renderer;
    SortedHandler handler;
    GimgModelGroup* group;
    Shader* shader;
    ShaderMaterial* material;
    std::vector<GimgRenderQueue::RenderEntry> unculled;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_QueueCullSortSubmit(benchmark::State& state) {
    Scene& scene = TheScene();
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    for (auto _ : state) queue->Queue(&scene.handler);
    // Read after the last pass: the number of sort keys left in the queue, thus the entries that
    // survived culling.
    state.counters["visible"] = double(queue->GetSortKeys().size());
    // Counts culled entries too, so the rate compares directly with the reference, which submits
    // all of them.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_QueueCullSortSubmit);

// Reference: every entry submitted as filed, with its world push and pop.
void BM_QueueUnculledSubmitReference(benchmark::State& state) {
    Scene& scene = TheScene();
    RenderEngine* engine = RenderEngine::Instance();
    for (auto _ : state) {
        for (const GimgRenderQueue::RenderEntry& e : scene.unculled) {
            // Combines the entry's world matrix with the current one; the pop below restores the
            // stack, so each entry starts from the same matrix.
            engine->PushWorldMatrix(*e.world * engine->GetWorldMatrix());
            scene.renderer.RenderPrimitives(e.shader, e.material, e.drawCall);
            engine->PopWorldMatrix();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_QueueUnculledSubmitReference);

// A model image of 200 meshes (500 vertices of position, colour and texture
// coordinates; 300 triangles each), laid out as the writer lays it out.
struct ImageWriter {
    std::vector<u8> b;
    void U8(u32 v) { b.push_back(u8(v)); }
    void U32(u32 v) {
        // Writes the highest byte first, so the image is big-endian whatever the host: 0x01020304
        // becomes 01 02 03 04.
        for (int s = 24; s >= 0; s -= 8) b.push_back(u8(v >> s));
    }
    void F32(float f) { U32(std::bit_cast<u32>(f)); }
    void Str(const char* s) {
        // The stored length includes the closing zero: "mesh" is written as 5 and five bytes, an
        // empty string as 1 and one zero byte.
        U32(u32(std::strlen(s) + 1));
        b.insert(b.end(), s, s + std::strlen(s) + 1);
    }
    void Pad() {
        // Counts the length byte itself, so that the data after the padding starts at a multiple
        // of 32. At size 40 the pad is 23, as 40 + 1 + 23 = 64; the outer remainder turns a pad of
        // 32 into 0.
        const u32 p = u32((32 - (b.size() + 1) % 32) % 32);
        U8(p);
        b.insert(b.end(), p, 0);
    }
};

std::vector<u8> BuildImage() {
    constexpr u32 kMeshes = 200, kVertices = 500, kTriangles = 300;
    ImageWriter w;
    w.U32(GimgImporter::kMagic);
    w.U32(1);
    w.Str("stone"); w.Str("ColorShader"); w.Str(""); w.U32(0);
    w.U32(1);
    w.Str("scenery");
    w.U32(kMeshes);
    for (u32 m = 0; m < kMeshes; ++m) {
        w.U8(0);
        w.Str("mesh");
        for (float f : {0.f, 0.f, 0.f, 10.f, 10.f, 10.f}) w.F32(f);
        w.U32(kVertices);
        w.U32(3);
        // In each row the second number selects the storage (0 writes floats, others single bytes)
        // and the third is the number of values per vertex. Positions thus take 500 * 3 * 4 = 6000
        // bytes.
        const u32 attrs[3][3] = {{9, 0, 3}, {11, 1, 4}, {13, 0, 2}};
        for (const auto& a : attrs) {
            w.U32(a[0]); w.U32(a[1]); w.U32(a[2]); w.U32(0); w.U32(0);
            w.U32(kVertices);
            w.Pad();
            for (u32 v = 0; v < kVertices * a[2]; ++v) {
                if (a[1] == 0) {
                    w.F32(float(v % 10));
                } else {
                    w.U8(v);
                }
            }
        }
        w.U32(1);
        w.U32(0);
        for (float f : {0.f, 0.f, 0.f, 10.f, 10.f, 10.f}) w.F32(f);
        w.U32(0);
        for (int k = 0; k < 5; ++k) w.U32(0);
        // Three header bytes and 900 corners with three 2-byte indices make 5403 bytes, rounded up
        // to 5408. The resize below fills the last 5 bytes with zeros.
        const u32 size = (3 + 2 * 3 * kTriangles * 3 + 31) & ~31u;
        w.U32(size);
        w.Pad();
        const size_t start = w.b.size();
        w.U8(0x90);
        // The corner count 900 is 0x384, written as 0x03 and 0x84; U8 keeps only the low byte.
        w.U8((kTriangles * 3) >> 8);
        w.U8(kTriangles * 3);
        for (u32 i = 0; i < kTriangles * 3; ++i) {
            // As 7 and 500 share no factor, the first 500 corners visit every vertex once. The
            // index is repeated for each of the three attributes.
            const u32 index = (i * 7) % kVertices;
            for (int a = 0; a < 3; ++a) { w.U8(index >> 8); w.U8(index); }
        }
        w.b.resize(start + size, 0);
    }
    w.U32(1);
    w.U32(0); w.F32(0); w.F32(-1); w.F32(0);
    return w.b;
}

// Hands out one shared pair, as a material cache does.
struct SharedPair {
    bool Assemble(const MaterialShaderAssembly::Description&, ShaderMaterial*& m, Shader*& s) {
        m = material;
        s = shader;
        // Each caller gets references of its own, while the pair keeps those from its creation.
        // Deleting the imported models therefore leaves the shared objects alive for the next
        // import.
        m->AddReference();
        s->AddReference();
        return true;
    }
    ShaderMaterial* material = new ShaderMaterial("BenchMaterial");
    Shader* shader = new Shader();
    MaterialShaderAssembly::Callback callback{this, &SharedPair::Assemble};
};

void BM_GimgImport(benchmark::State& state) {
    // The initialiser of a static runs once, so the device and the assembly are set up a single
    // time however often the library calls this function.
    static bool started = [] {
        OSSetVirtualTime(true);
        static BackBufferDescription description;
        description.vSync = false;
        RenderDevice::Instance()->Init(description);
        MaterialShaderAssembly::Init();
        return true;
    }();
    (void)started;
    static SharedPair pair;
    MaterialShaderAssembly::AddAssemblyCallback(&pair.callback);
    std::vector<u8> image = BuildImage();
    std::vector<GimgModel*> models;
    std::vector<GimgOption*> options;
    for (auto _ : state) {
        if (!GimgImporter::Instance()->Import(image.data(), unsigned(image.size()), models, options)) {
            state.SkipWithError("import failed");
            // Leaves the loop rather than the function, so the callback is still removed below.
            break;
        }
        // Deleting the results is kept out of the time. The vectors are cleared as well, or the
        // next round would delete the same objects again.
        state.PauseTiming();
        for (GimgModel* m : models) delete m;
        for (GimgOption* o : options) delete o;
        models.clear();
        options.clear();
        state.ResumeTiming();
    }
    MaterialShaderAssembly::RemoveAssemblyCallback(&pair.callback);
    state.SetBytesProcessed(state.iterations() * int64_t(image.size()));
}
BENCHMARK(BM_GimgImport)->Unit(benchmark::kMillisecond);

// Reference: a memcpy of the same bytes.
void BM_GimgImportMemcpyReference(benchmark::State& state) {
    const std::vector<u8> image = BuildImage();
    std::vector<u8> copy(image.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data(), image.size());
        // Forces the copied bytes to count as written, so the compiler can't skip the repeated
        // copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(image.size()));
}
BENCHMARK(BM_GimgImportMemcpyReference)->Unit(benchmark::kMillisecond);

}  // namespace
