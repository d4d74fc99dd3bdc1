// The particle pool with 2,000 live particles: Update beside the same
// arithmetic over a plain array of records, and Render beside one immediate
// draw of the same 8,000 vertices prepared beforehand, in the same run.
// Each draw waits for the drawing to finish.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchDevice.h"
#include "effects/FastParticleSystem.h"
#include "effects/FloatEmitterFactory.h"
#include "effects/VectorEmitterFactory.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"

namespace {

// Fills a particle pool once and times its Update and Render, each against a hand-written
// reference. TheParticleScene builds the shared scene on first use: it sets up the device and
// camera, configures and fills the system, then copies the particles and works out their quad
// corners. The update reference runs over its own copy of those records; the render reference
// sends the stored vertices. Only the pool's own Update changes the shared scene after that.
constexpr unsigned kParticles = 2000;
constexpr float kStep = 1.0f / 60.0f;

// The order of the constructor matters: the emitters and the pool size are set before Create, the
// particles are emitted after it, and the reference data is taken last, from the filled pool.
struct ParticleScene {
    ParticleScene() {
        StartBenchRenderDevice();
        ShaderManager::Instance()->Init();
        TextureManager::Instance()->Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        // Pushed before the basis is computed further down, which reads the engine's current view
        // matrix.
        RenderEngine::Instance()->PushCamera(camera);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();

        system.numParticles = kParticles;
        system.flags = FastParticleSystem::FLAG_Z_TEST;  // no emission while measured
        system.gravity = Vector3(0.0f, 0.0f, 0.0f);  // the particles stay on screen
        // Keeps the number of live particles constant. Floats near 1.0e9 lie 64 apart, so taking
        // 1/60 from such a life rounds back to the same value.
        system.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(1.0e9f));
        system.size.Set(FloatEmitterFactory::CreateLinearEmitter(2.0f, 1.0f));
        system.deltaAngle.Set(FloatEmitterFactory::CreateLinearEmitter(0.0f, 3.0f));
        system.positionEmitter.Set(
            VectorEmitterFactory::CreateBoxEmitter(Vector3(320.0f, 240.0f, 0.5f), Vector3(250.0f, 180.0f, 0.0f)));
        system.velocityEmitter.Set(
            VectorEmitterFactory::CreateBoxEmitter(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f)));
        Color ramp[4] = {Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 0.8f, 0.4f, 1.0f), Color(1.0f, 0.8f, 0.4f, 1.0f),
                         Color(1.0f, 1.0f, 1.0f, 0.0f)};
        system.Create(String(""), ramp, 0.1f, 0.3f);
        system.texture = TextureManager::Instance()->GetMissingTexture();
        // The system now holds this shared texture too, so that pointer gets a reference of its
        // own.
        system.texture->AddReference();
        // Asks for as many particles as the pool was sized for, in one go.
        system.EmitParticles(kParticles, nullptr);

        // The reference's records and ready vertices.
        records.assign(system.GetParticles(), system.GetParticles() + kParticles);
        const Matrix3 basis = system.GetBasis(RenderEngine::Instance()->GetViewMatrix());
        const Vector3 b0(basis.m[0], basis.m[1], basis.m[2]), b1(basis.m[3], basis.m[4], basis.m[5]);
        for (const FastParticleSystem::Particle& p : records) {
            Vector3 corners[4];
            FastParticleSystem::GetQuadCorners(p, b0, b1, corners);
            // Four vertices per particle, 8,000 in all, with one packed colour shared by the four.
            // Their order is relied on later, where the texture coordinate is picked by position
            // in this list.
            for (const Vector3& c : corners) vertices.push_back(Vertex{c, system.GetParticleColor(p)});
        }
    }
    struct Vertex {
        Vector3 position;
        u32 color;
    };
    OrthogonalCamera* camera;
    FastParticleSystem system;
    std::vector<FastParticleSystem::Particle> records;
    std::vector<Vertex> vertices;
};

ParticleScene& TheParticleScene() {
    static ParticleScene* scene = new ParticleScene();  // left alive: the benchmarks end with the process
    return *scene;
}

// Works on the shared system itself, so each iteration continues from the previous one. Reading
// liveCount into a kept local gives every pass a result that is used.
void BM_ParticleUpdate2000(benchmark::State& state) {
    FastParticleSystem& system = TheParticleScene().system;
    for (auto _ : state) {
        system.Update(kStep);
        unsigned live = system.liveCount;
        benchmark::DoNotOptimize(live);
    }
    state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleUpdate2000)->Unit(benchmark::kMicrosecond);

// Reference: the same ageing, motion and wrapping over a plain array.
void BM_ParticleUpdatePlainArrayReference(benchmark::State& state) {
    // A fresh copy for each call, because the library may call this function several times and the
    // loop changes the records.
    std::vector<FastParticleSystem::Particle> records = TheParticleScene().records;
    // Zero, like the system's gravity, and scaled once outside the loop; the addition to each
    // velocity still stands in the loop.
    const Vector3 g = Vector3(0.0f, 0.0f, 0.0f) * kStep;
    for (auto _ : state) {
        unsigned live = 0;
        for (FastParticleSystem::Particle& p : records) {
            p.life -= kStep;
            // A particle whose life has run out is neither moved nor counted.
            if (p.life <= 0.0f) continue;
            // The position uses the velocity from before this step's gravity, so swapping these
            // two lines would change the motion.
            p.position += p.velocity * kStep;
            p.velocity += g;
            p.angle += kStep * p.deltaAngle;
            // Keeps the angle within half a turn either way: 3.15 becomes about -3.133. One
            // correction is enough as long as a step turns less than a full circle.
            if (p.angle > 3.1415927f) {
                p.angle -= 6.2831854f;
            } else if (p.angle < -3.1415927f) {
                p.angle += 6.2831854f;
            }
            p.size += kStep * p.deltaSize;
            ++live;
        }
        // Keeps the count, and with the clobber the written records, from being optimised away.
        benchmark::DoNotOptimize(live);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleUpdatePlainArrayReference)->Unit(benchmark::kMicrosecond);

void BM_ParticleRender2000(benchmark::State& state) {
    const FastParticleSystem& system = TheParticleScene().system;
    for (auto _ : state) {
        system.Render(nullptr);
        GXDrawDone();
    }
    state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}
// Wall time, since the calling thread may spend part of each iteration waiting in GXDrawDone.
BENCHMARK(BM_ParticleRender2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: one immediate draw of the 8,000 vertices, computed beforehand,
// with the same shader, material, states and texture.
void BM_ParticleRenderReadyVerticesReference(benchmark::State& state) {
    const ParticleScene& scene = TheParticleScene();
    const FastParticleSystem& system = scene.system;
    // Texture coordinates of a quad's corners, in the order in which GetQuadCorners filled them.
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (auto _ : state) {
        // Set and reset inside the loop, so the cost of the state changes is part of the measured
        // draw.
        RenderStatesBuffer states;
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
        states.Set(RenderState::DepthTest, 1);
        states.Set(RenderState::DepthWrite, 0);
        states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        states.Set(RenderState::BlendSrc, 4);
        states.Set(RenderState::BlendDst, 5);
        states.Set(RenderState::Fog, 0);
        // Announces 8,000 vertices as 2,000 quads; the loop below must send exactly that many.
        RenderImmediate::Begin(system.GetShader(), system.material, system.vertexDeclaration, PRIMITIVE_QUADS,
                               unsigned(scene.vertices.size()), kParticles);
        for (size_t i = 0; i < scene.vertices.size(); ++i) {
            const ParticleScene::Vertex& v = scene.vertices[i];
            // Position, colour, texture coordinate: each vertex must be sent in the order and
            // formats that the system's vertex declaration describes.
            GXPosition3f32(v.position.x, v.position.y, v.position.z);
            GXColor1u32(v.color);
            // i & 3 is the corner within the quad: vertex 6 is corner 2 of the second quad and
            // gets (1, 1).
            GXTexCoord2f32(uv[i & 3][0], uv[i & 3][1]);
        }
        RenderImmediate::End();
        states.Reset();
        GXDrawDone();
    }
    // Counted in particles, not vertices, so the rate compares directly with the pool's Render.
    state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleRenderReadyVerticesReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
