// The modal panels' blur at 640 x 480 (goal: 2 ms on 8 drawing workers)
// beside a colour and depth clear of the same target in the same run, over
// an unchanging picture and over a new one each frame. Every iteration waits
// for the drawing to finish.
#include <benchmark/benchmark.h>

#include "base/memory/MemoryStartup.h"
#include "bench/ui/UiBenchSupport.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTargetHolder.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXHostSync.h"
#include "platform/os/OSTime.h"
#include "ui/CBackBufferBlur.h"

namespace {

// The device, shaders and the blur over the back buffer, made once for the run.
struct BlurBenchScene {
    BlurBenchScene() {
        StartUiBenchDevice(states);
        target = new RenderTargetHolder<BackBuffer>(RenderDevice::Instance()->GetBackBuffer());
        CVesk::CBackBufferBlur::InitRenderTargets();
        blur = new CVesk::CBackBufferBlur();
        blur->tint = Color(0, 0, 0, 180);
        blur->InitFadeIn();
        blur->Tick(0.25f);
    }
    RenderStatesBuffer states;
    RenderTargetHolder<BackBuffer>* target = nullptr;
    CVesk::CBackBufferBlur* blur = nullptr;
};

BlurBenchScene& TheBlurBenchScene() {
    static BlurBenchScene* scene = new BlurBenchScene();  // kept to the end of the run
    return *scene;
}

void BM_UiBlurPerformEffect640x480(benchmark::State& state) {
    BlurBenchScene& scene = TheBlurBenchScene();
    SetUiBenchWorkers(state);
    for (auto _ : state) {
        scene.blur->PerformEffect(scene.target);
        GXDrawDone();
    }
}
BENCHMARK(BM_UiBlurPerformEffect640x480)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// As in a running menu, the picture behind the panel changes every frame, so
// both copies are new texels each time: a clear to another colour, then the
// blur (the reference below is the clear alone).
void BM_UiBlurPerformEffectNewPicture640x480(benchmark::State& state) {
    BlurBenchScene& scene = TheBlurBenchScene();
    SetUiBenchWorkers(state);
    u8 shade = 0;
    for (auto _ : state) {
        shade = u8(shade + 37);
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH,
                                        ColorRGBA(shade, 40, 60, 255), 1.0f, 0);
        scene.blur->PerformEffect(scene.target);
        GXDrawDone();
    }
}
BENCHMARK(BM_UiBlurPerformEffectNewPicture640x480)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_UiBlurReference_ClearColourAndDepth(benchmark::State& state) {
    TheBlurBenchScene();
    RunUiClearReference(state);
}
BENCHMARK(BM_UiBlurReference_ClearColourAndDepth)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
