#pragma once
// The UI benchmarks' device: memory, a virtual clock, the render device and
// engine without v-sync, the shader and texture managers and the 3D helpers,
// culling off, the back buffer begun. Made once per benchmark program.
#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXHostSync.h"
#include "platform/os/OSTime.h"

inline void StartUiBenchDevice(RenderStatesBuffer& states) {
    StartBenchRenderDevice();
    ShaderManager::Instance()->Init();
    TextureManager::Instance()->Init();
    Render3D::Init();
    states.Set(RenderState::CullMode, 0);
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
}

// The benchmark's worker count (its argument); several workers draw deferred.
inline void SetUiBenchWorkers(benchmark::State& state) {
    GXHostSetWorkerCount(u32(state.range(0)));
    GXHostSetDeferred(state.range(0) > 1);
}

// The reference beside each UI figure: a colour and depth clear of the target,
// waited for.
inline void RunUiClearReference(benchmark::State& state) {
    SetUiBenchWorkers(state);
    for (auto _ : state) {
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH,
                                        ColorRGBA(20, 40, 60, 255), 1.0f, 0);
        GXDrawDone();
    }
}
