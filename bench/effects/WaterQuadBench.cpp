// A full-screen quad through WaterShader (fresnel, projected reflection and
// the normal map's indirect lookup) beside the same quad through the
// engine's TextureShader, in the same run, at 1 and 8 drawing workers. Each
// iteration is one draw call and waits for the drawing to finish.
#include <benchmark/benchmark.h>

#include "effects/WaterShader.h"
#include "effects/WaterShaderMaterial.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/frame/TimeInfo.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"

namespace {

using WaterQuadTexture = TextureBase<TextureImpl>;

// 64 x 64 RGBA8 with a pattern from `seed` (tiles of 4 x 4: AR plane, GB plane).
WaterQuadTexture* MakeWaterQuadTexture(u32 seed) {
    // The caller gets a texture made with new. Its pixels are written straight into the locked
    // storage, so the fill has to stay between Lock and Unlock.
    auto* t = new WaterQuadTexture(64, 64, TEXTURE_FORMAT_RGBA8, 1, 0);
    t->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    u8* data = t->GetImpl()->GetLockedData();
    // Covers 64 x 64 texels of 4 bytes, 16384 bytes in all, and the cast keeps the low 8 bits, so
    // the pattern wraps round. Seed 1 starts with 101 >> 3 = 12, then 138 >> 3 = 17 and 175 >> 3 =
    // 21; seed 2 starts with 202 >> 3 = 25, so the maps differ.
    for (u32 i = 0; i < 64 * 64 * 4; ++i) data[i] = u8((i * 37u + seed * 101u) >> 3);
    t->GetImpl()->Unlock(0);
    return t;
}

// The device (unless another benchmark of the run made it), the shaders, the
// water's maps and camera and a screen-sized quad, made once for the run.
struct WaterQuadScene {
    WaterQuadScene() {
        OSSetVirtualTime(true);
        // An existing back buffer means the device is already up, so its Init is skipped together
        // with the lock and the shader set-up that belong to it.
        if (RenderDevice::Instance()->GetBackBuffer() == nullptr) {
            BackBufferDescription d;
            d.vSync = false;
            RenderDevice::Instance()->Init(d);
            RenderEngine::Instance()->Init();
            // Nothing in this benchmark unlocks it again, so the lock is still held while the
            // quads are drawn.
            RenderDevice::Instance()->GetCriticalSection().Lock();
            ShaderManager::Instance()->Init();
        }
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        // The frame is opened once here. The timed loop neither begins nor ends one, so those
        // costs stay out of the result.
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        const float w = float(RenderDevice::Instance()->GetBackBuffer()->GetWidth());
        const float h = float(RenderDevice::Instance()->GetBackBuffer()->GetHeight());

        using Usage = AttributeDescription::Usage;
        VertexDescription v;
        v.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        v.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        vb = new VertexBuffer(v, 4, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, 0);
        for (u32 i = 0; i < 4; ++i) {
            // With y growing downwards the corners run 0 = (0, 0), 1 = (w, 0), 2 = (w, h), 3 = (0,
            // h). Texture coordinates reach 4 across and 3 down, so on a 640 x 480 buffer one
            // texture unit spans 160 x 160 pixels and the picture keeps its shape.
            const float right = float(i == 1 || i == 2), down = float(i >= 2);
            pos.Set(i, Vector3(w * right, h * down, 0.5f));
            tex.Set(i, Vector2(4.0f * right, 3.0f * down));
        }
        vb->Unlock();
        ib = new IndexBuffer(0, 6);
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        // The triangles share the diagonal from corner 0 to corner 2, so together they cover the
        // screen once, with no overlap.
        const u32 order[6] = {0, 1, 2, 0, 2, 3};
        for (u32 i = 0; i < 6; ++i) ib->SetIndex(i, order[i]);
        ib->Unlock();

        reflection = MakeWaterQuadTexture(1);
        normal = MakeWaterQuadTexture(2);
        fresnel = MakeWaterQuadTexture(3);
        // The maps and the camera go to the shader class through static setters, not to
        // waterMaterial, so they must be in place before the first water draw.
        WaterShader::SetReflection(reflection);
        WaterShader::SetNormal(normal);
        WaterShader::SetFresnel(fresnel);
        waterCamera = new PerspectiveCamera();
        waterCamera->GetTransformation().SetTranslation(Vector3(0.0f, 5.0f, -20.0f));
        WaterShader::SetPerspectiveCamera(waterCamera);
        // No frame loop runs here to set the time step, so it is fixed by hand at one 60 Hz frame.
        TimeInfo::Instance()->timeStep = 1.0f / 60.0f;

        waterMaterial = new WaterShaderMaterial();
        plainMaterial = new TextureShaderMaterial();
        plainMaterial->SetTexture(reflection, 0);
        water = ShaderManager::Instance()->CreateShader("WaterShader");
        plain = ShaderManager::Instance()->CreateShader("TextureShader");
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        // Two triangles of three indices each use up the 6 entries of the index buffer.
        call.primitiveCount = 2;
    }
    OrthogonalCamera* camera;
    PerspectiveCamera* waterCamera;
    RenderStatesBuffer states;
    VertexBuffer* vb;
    IndexBuffer* ib;
    WaterQuadTexture* reflection;
    WaterQuadTexture* normal;
    WaterQuadTexture* fresnel;
    // Kept by base type so that one runner can draw either case. Each material has to go with its
    // own shader: waterMaterial with water, plainMaterial with plain.
    ShaderMaterial* waterMaterial;
    ShaderMaterial* plainMaterial;
    Shader* water;
    Shader* plain;
    IndexedBufferDrawCall call;
};

// The first call builds the scene and later calls return the same one. The benchmarks call it
// before their timed loop, so the set-up is not measured.
WaterQuadScene& TheWaterQuadScene() {
    static WaterQuadScene* scene = new WaterQuadScene();  // left alive: the benchmarks end with the process
    return *scene;
}

void RunWaterQuad(benchmark::State& state, const Shader* shader, const ShaderMaterial* material) {
    const WaterQuadScene& scene = TheWaterQuadScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    for (auto _ : state) {
        shader->RenderPrimitives(material, scene.call);
        // Without this wait an iteration could end with its pixels still being drawn, and their
        // cost would be missed or fall into a later iteration.
        GXDrawDone();
    }
    state.SetItemsProcessed(s64(state.iterations()));
    // The count is global, so it is put back to 0 and the next benchmark does not inherit this
    // case's workers.
    GXHostSetWorkerCount(0);
}

void BM_WaterQuadWaterShader(benchmark::State& state) {
    RunWaterQuad(state, TheWaterQuadScene().water, TheWaterQuadScene().waterMaterial);
}
// Argument: drawing workers (1 = the calling thread only).
BENCHMARK(BM_WaterQuadWaterShader)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Reference: the same quad through TextureShader with the reflection picture.
void BM_WaterQuadTextureShaderReference(benchmark::State& state) {
    RunWaterQuad(state, TheWaterQuadScene().plain, TheWaterQuadScene().plainMaterial);
}
// Process CPU time adds up the work of all threads, drawing workers included, while real time
// shows what the extra workers gain. Both benchmarks need the same settings for their rows to
// compare.
BENCHMARK(BM_WaterQuadTextureShaderReference)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
