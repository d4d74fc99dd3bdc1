// 10,000 textured triangles lit by the scene's directional light (hardware
// light 0, DirectionalLightShader) beside the same triangles through the
// engine's TextureShader, in the same run, at 1 and 8 drawing workers.
// Each iteration is one draw call and waits for the drawing to finish.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchDevice.h"
#include "effects/DirectionalLight.h"
#include "effects/DirectionalLightShaderMaterial.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"

namespace {

using Usage = AttributeDescription::Usage;

// Draws one fixed grid of triangles over and over with two shaders and compares the times. The
// scene is built on the first call of TheLitScene: device, camera, mesh, checker texture, light,
// both shaders and a ready draw call. Both benchmarks pass their shader and material to Run, which
// sets the worker count, repeats the draw call and waits for it each time. Mesh, texture and draw
// call are shared, so the shader and its material are what differs between the two.
constexpr u32 kColumns = 100;  // cells across
constexpr u32 kRows = 50;      // cells down
constexpr u32 kTriangles = kColumns * kRows * 2;
// The grid spans 400 x 200 pixels, from (40, 40) to (440, 240).
constexpr float kCell = 4.0f;  // pixels

// The device, shaders, a light and the mesh, made once for the whole run.
struct LitScene {
    // The device comes up first, since everything after it works through it. The camera stays
    // pushed and the back buffer stays begun when this returns, because Run does neither itself.
    LitScene() {
        StartBenchRenderDevice();
        ShaderManager::Instance()->Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();

        VertexDescription v;
        v.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        v.Add(AttributeDescription(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        v.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        // A grid has one more vertex than cells each way: 101 x 51 = 5,151 vertices, so the
        // highest index, 5,150, fits the u16 indices below.
        const u32 across = kColumns + 1, down = kRows + 1;
        vb = new VertexBuffer(v, across * down, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<Vector3> normal = vb->GetAttributeStream<Vector3>(Usage::USAGE_NORMAL, 0);
        AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, 0);
        for (u32 y = 0; y < down; ++y) {
            for (u32 x = 0; x < across; ++x) {
                // Row by row, as the index loop below assumes: x = 3, y = 2 is vertex 205.
                const u32 i = y * across + x;
                pos.Set(i, Vector3(40.0f + x * kCell, 40.0f + y * kCell, 0.5f));
                // A bumpy surface: every vertex's normal leans its own way.
                const float a = 0.15f * float(x), b = 0.2f * float(y);
                const Vector3 n(0.5f * std::sin(a), 0.5f * std::cos(b), -1.0f);
                // The z part of -1 keeps the length at 1 or more, so the division cannot be by
                // zero. At x = 0, y = 0 the vector (0, 0.5, -1) has length 1.118 and becomes about
                // (0, 0.447, -0.894).
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                normal.Set(i, Vector3(n.x / length, n.y / length, n.z / length));
                // Grows by 1 every 8 cells, up to 12.5 across and 6.25 down.
                tex.Set(i, Vector2(float(x) / 8.0f, float(y) / 8.0f));
            }
        }
        vb->Unlock();
        std::vector<u16> indices;
        for (u32 y = 0; y < kRows; ++y) {
            for (u32 x = 0; x < kColumns; ++x) {
                // a and b are neighbours in one row, c and e the vertices one row further. The two
                // triangles share the diagonal a-e: the first cell gives 0 1 102 and 0 102 101.
                const u16 a = u16(y * across + x), b = u16(a + 1), c = u16(a + across), e = u16(c + 1);
                for (u16 i : {a, b, e, a, e, c}) indices.push_back(i);
            }
        }
        ib = new IndexBuffer(1, u32(indices.size()));
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < indices.size(); ++i) ib->SetIndex(i, indices[i]);
        ib->Unlock();

        // A 16 x 16 RGBA8 checker (tiles of 4 x 4 texels: AR plane, GB plane).
        texture = new TextureBase<TextureImpl>(16, 16, TEXTURE_FORMAT_RGBA8, 1, 0);
        texture->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        u8* data = texture->GetImpl()->GetLockedData();
        for (u32 tile = 0; tile < 16; ++tile) {
            u8* t = data + tile * 64;
            // tile / 4 is the tile's row; adding it shifts the pattern by one on each row. Tiles 3
            // and 4 are both 220 and tile 5 is 90; without it the columns would be plain stripes.
            const u8 shade = (tile + tile / 4) % 2 ? 220 : 90;
            // One pass per texel: two bytes in the tile's first 32, two in its last 32. A bright
            // texel gets alpha 255, red 220, green 110 and blue 40.
            for (int i = 0; i < 16; ++i) {
                t[i * 2] = 255;
                t[i * 2 + 1] = shade;
                t[32 + i * 2] = u8(shade / 2);
                t[32 + i * 2 + 1] = 40;
            }
        }
        texture->GetImpl()->Unlock(0);
        // Both materials use the one texture, so the reference pays for the same image.
        litMaterial = new DirectionalLightShaderMaterial();
        litMaterial->SetTexture(texture, 0);
        plainMaterial = new TextureShaderMaterial();
        plainMaterial->SetTexture(texture, 0);
        light = new DirectionalLight();
        light->SetDirection(Vector3(0.3f, -0.4f, 1.0f));
        light->ambientColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
        lit = ShaderManager::Instance()->CreateShader("DirectionalLightShader");
        plain = ShaderManager::Instance()->CreateShader("TextureShader");
        // Filled once here, so the timed loop only submits it. The count is in triangles: 10,000
        // of them use the 30,000 indices made above.
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        call.primitiveCount = kTriangles;
    }
    OrthogonalCamera* camera;
    RenderStatesBuffer states;
    VertexBuffer* vb;
    IndexBuffer* ib;
    TextureBase<TextureImpl>* texture;
    ShaderMaterial* litMaterial;
    ShaderMaterial* plainMaterial;
    DirectionalLight* light;
    Shader* lit;
    Shader* plain;
    IndexedBufferDrawCall call;
};

// Both benchmarks call this for their arguments before Run starts its loop, so building the scene
// is never timed.
LitScene& TheLitScene() {
    static LitScene* scene = new LitScene();  // left alive: the benchmarks end with the process
    return *scene;
}

// The argument of the benchmark becomes the worker count, and it is put back to 0 at the end so
// that it does not carry over to whatever runs next.
void Run(benchmark::State& state, const Shader* shader, const ShaderMaterial* material) {
    const LitScene& scene = TheLitScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    for (auto _ : state) {
        shader->RenderPrimitives(material, scene.call);
        // Without this wait an iteration could end with drawing still under way, and its cost
        // would fall into a later one or outside the timing.
        GXDrawDone();
    }
    state.SetItemsProcessed(s64(state.iterations()) * kTriangles);
    GXHostSetWorkerCount(0);
}

void BM_LitTrianglesDirectionalLight(benchmark::State& state) {
    Run(state, TheLitScene().lit, TheLitScene().litMaterial);
}
// Argument: drawing workers (1 = the calling thread only).
BENCHMARK(BM_LitTrianglesDirectionalLight)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Reference: the same triangles and texture through TextureShader, unlit.
void BM_LitTrianglesTextureShaderReference(benchmark::State& state) {
    Run(state, TheLitScene().plain, TheLitScene().plainMaterial);
}
// The same worker counts as the lit benchmark, so the rows pair up. Wall time decides the rates,
// while the CPU column sums all threads of the process and can exceed it with 8 workers.
BENCHMARK(BM_LitTrianglesTextureShaderReference)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
