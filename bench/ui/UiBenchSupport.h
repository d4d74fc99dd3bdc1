#pragma once
// The UI benchmarks' device: memory, a virtual clock, the render device and
// engine without v-sync, the shader and texture managers and the 3D helpers,
// culling off, the back buffer begun. Made once per benchmark program.
#include "bench/BenchDevice.h"
#include "base/memory/MemoryStartup.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/os/OSTime.h"

inline void StartUiBenchDevice(RenderStatesBuffer& states) {
    MemoryStartup::Ensure();
    StartBenchRenderDevice();
    ShaderManager::Instance()->Init();
    TextureManager::Instance()->Init();
    Render3D::Init();
    states.Set(RenderState::CullMode, 0);
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
}
