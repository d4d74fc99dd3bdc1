// The USB camera's per-frame work. FastSwizzle of one 320 x 240 frame beside a
// memcpy of its 153,600 bytes (goal: at most 3 x the copy); Update + Render
// of a frame (read, tile, seven TEV stages, the target's copy) beside one
// textured 320 x 240 quad through TextureShader into a 320 x 240 target
// (goal: at most 2 ms a frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "workout/camera/UsbCamera.h"
#include "workout/camera/UsbCameraTiling.h"

namespace {

// Both buffers are aligned to 32 bytes, and the destructor's deletes name the same alignment, as
// aligned new requires. Each benchmark call makes its own pair, so the two benchmarks share no
// buffer.
struct CameraBenchFrames {
    CameraBenchFrames()
        : source(static_cast<unsigned char*>(::operator new[](kUsbCameraFrameBytes, std::align_val_t(32)))),
          destination(static_cast<unsigned char*>(::operator new[](kUsbCameraFrameBytes, std::align_val_t(32)))) {
        // Fills the source once, before timing; the destination stays unset until the first pass
        // writes it.
        CAMHostColourBars(3, source);
    }
    ~CameraBenchFrames() {
        ::operator delete[](source, std::align_val_t(32));
        ::operator delete[](destination, std::align_val_t(32));
    }
    unsigned char* source;
    unsigned char* destination;
};

void BM_UsbCameraFastSwizzle(benchmark::State& state) {
    CameraBenchFrames f;
    for (auto _ : state) {
        FastSwizzle(f.source, f.destination);
        benchmark::DoNotOptimize(f.destination);
        // Makes the compiler treat the written bytes as read, so it can't drop the stores of a
        // pass whose result nothing uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(s64(state.iterations()) * kUsbCameraFrameBytes);
}
BENCHMARK(BM_UsbCameraFastSwizzle)->Unit(benchmark::kMicrosecond);

// Reference: a plain copy of the frame's bytes.
void BM_UsbCameraMemcpyReference(benchmark::State& state) {
    CameraBenchFrames f;
    for (auto _ : state) {
        std::memcpy(f.destination, f.source, kUsbCameraFrameBytes);
        benchmark::DoNotOptimize(f.destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(s64(state.iterations()) * kUsbCameraFrameBytes);
}
BENCHMARK(BM_UsbCameraMemcpyReference)->Unit(benchmark::kMicrosecond);

// The device, the camera found on port 0 and enabled, and the reference's
// quad resources; kept for the whole run.
struct CameraBenchScene {
    CameraBenchScene() {
        // Switched on first, so that the wait for the camera below can step the clock instead of
        // sleeping.
        OSSetVirtualTime(true);
        RenderDevice* device = RenderDevice::Instance();
        // Other code in the same program may already have set up the device, so this runs only
        // while there is no back buffer.
        if (device->GetBackBuffer() == nullptr) {
            BackBufferDescription d;
            d.vSync = false;
            device->Init(d);
            RenderEngine::Instance()->Init();
            device->GetCriticalSection().Lock();
        }
        ShaderManager::Instance()->Init();
        CAMHostReset();
        CAMHostAttach(0);
        camera = UsbCamera::Instance();
        camera->Init();
        // Steps the clock by a sixtieth of a second until the camera is found, and stops after 60
        // steps, one virtual second.
        for (int i = 0; i < 60 && !camera->IsFound(); ++i) OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        camera->SetEnabled(true);

        target = new RenderTarget(320, 240, RENDER_TARGET_FORMAT_RGB565, RENDER_TARGET_FLAG_NONE, false,
                                  "UsbCameraBenchReference");
        ortho = new OrthogonalCamera();
        // These edges match the target's size, so the quad's corner (1, 1), sent as 320, 240,
        // lands on the right and bottom edges.
        ortho->right = 320.0f;
        ortho->bottom = 240.0f;
        ortho->Update(0.0f);
        shader = ShaderManager::Instance()->CreateShader("TextureShader");
        material = new TextureShaderMaterial();
        picture = new TextureBase<TextureImpl>(320, 240, TEXTURE_FORMAT_RGB565, 1, 1);
        material->SetTexture(picture, 0);
        VertexDescription d;
        // Three floats of position, then two of texture coordinate: the order and counts in which
        // the quad benchmark sends each vertex.
        d.Add(AttributeDescription(AttributeDescription::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(AttributeDescription::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        declaration = new VertexDeclaration(d);
    }
    UsbCamera* camera = nullptr;
    RenderTarget* target = nullptr;
    OrthogonalCamera* ortho = nullptr;
    Shader* shader = nullptr;
    ShaderMaterial* material = nullptr;
    TextureBase<TextureImpl>* picture = nullptr;
    VertexDeclaration* declaration = nullptr;
};

// Built on the first call by whichever rendering benchmark runs first, and outside both timed
// loops.
CameraBenchScene& TheCameraBenchScene() {
    static CameraBenchScene scene;
    return scene;
}

void BM_UsbCameraUpdateRender(benchmark::State& state) {
    CameraBenchScene& scene = TheCameraBenchScene();
    // The library may call this function several times while it settles the iteration count, and
    // the scene outlives each call, so only the difference counts.
    const u32 readsBefore = CAMHostReadCount();
    for (auto _ : state) {
        // A new frame is due at every Update.
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 30);
        scene.camera->Update(1.0f / 60.0f);
        scene.camera->Render(nullptr);
        // Waits until the graphics work is done, so that the time covers the drawing and not only
        // its submission.
        GXDrawDone();
    }
    // A total for the run, not a rate: set against the iteration count, it shows whether each
    // Update read a frame.
    state.counters["reads"] = double(CAMHostReadCount() - readsBefore);
}
// Real time is measured because waiting in GXDrawDone need not use this thread's CPU time.
BENCHMARK(BM_UsbCameraUpdateRender)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: one textured 320 x 240 quad into a 320 x 240 target.
void BM_UsbCameraQuadReference(benchmark::State& state) {
    CameraBenchScene& scene = TheCameraBenchScene();
    RenderDevice* device = RenderDevice::Instance();
    for (auto _ : state) {
        scene.target->BeginRender(0);
        device->BeginRender();
        device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
        RenderStatesBuffer states;
        states.Set(RenderState::DepthTest, s32(0));
        states.Set(RenderState::CullMode, s32(0));
        RenderEngine::Instance()->PushCamera(scene.ortho);
        RenderImmediate::Begin(scene.shader, scene.material, scene.declaration, PRIMITIVE_QUADS, 4, 1);
        // Vertices and End are sent only when Begin has opened a batch; the four corners match the
        // vertex count of 4 passed to Begin.
        if (RenderImmediate::IsOpen()) {
            static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : kCorners) {
                GXPosition3f32(c[0] * 320.0f, c[1] * 240.0f, 0.0f);
                GXTexCoord2f32(c[0], c[1]);
            }
            RenderImmediate::End();
        }
        // Balances the push above, so the camera stack doesn't grow from pass to pass.
        RenderEngine::Instance()->PopCamera();
        states.Reset();
        device->EndRender();
        scene.target->EndRender();
        GXDrawDone();
    }
}
BENCHMARK(BM_UsbCameraQuadReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
