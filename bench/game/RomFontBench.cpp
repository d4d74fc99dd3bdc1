// The disc-error screen's text: RomFont::RenderText of the longest message
// (one GPU sync a glyph) beside CalcTextArea measuring it (goal: the drawing
// below one 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/device/BackBuffer.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/RomFont.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

namespace {

const char* RomFontBenchLongestMessage() {
    const char* longest = "";
    for (const auto& region : DvdStatusMonitor::ERROR_MESSAGE) {
        for (const auto& row : region) {
            for (const char* text : row) {
                if (std::strlen(text) > std::strlen(longest)) longest = text;
            }
        }
    }
    return longest;
}

// The device of the other game benchmarks when they already made it, else a
// progressive 640 x 480 one like theirs; its lock held; a 2D camera.
struct RomFontBenchScreen {
    RomFontBenchScreen() {
        if (RenderDevice::Instance()->GetBackBuffer() == nullptr) {
            OSSetVirtualTime(true);
            SCHostSetProgressiveMode(1);
            SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
            VIHostSetDTVStatus(1);
            VIInit();
            BackBufferDescription d;
            d.vSync = false;
            RenderDevice::Instance()->Init(d);
            RenderEngine::Instance()->Init();
            RenderDevice::Instance()->GetCriticalSection().Lock();
            ShaderManager::Instance()->Init();
            Render3D::Init();
        }
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        font = new RomFont();
        font->wrapWidth = 400;
        text = RomFontBenchLongestMessage();
    }
    OrthogonalCamera* camera = nullptr;  // made once the device is up; lives as long as the run
    RomFont* font = nullptr;
    const char* text = "";
};

RomFontBenchScreen& RomFontBenchTheScreen() {
    static RomFontBenchScreen screen;
    return screen;
}

void BM_RomFontRenderTextLongestMessage(benchmark::State& state) {
    RomFontBenchScreen& screen = RomFontBenchTheScreen();
    unsigned width = 0, height = 0;
    screen.font->CalcTextArea(screen.text, false, width, height);
    BroadwayHollywoodSync::OnFrameFinished();  // after another benchmark's drawing on the same device
    RenderEngine::Instance()->PushCamera(screen.camera);
    for (auto _ : state) {
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        screen.font->RenderText((640 - int(width)) / 2, (480 - int(height)) / 2, screen.text);
        RenderDevice::Instance()->GetBackBuffer()->EndRender();
        GXDrawDone();
        // Each drawing is a frame: its end starts the labels afresh, as the
        // present does (their 16-bit tokens must not wrap within a frame).
        BroadwayHollywoodSync::OnFrameFinished();
    }
    RenderEngine::Instance()->PopCamera();
    state.SetItemsProcessed(state.iterations() * std::strlen(screen.text));
    state.SetLabel(std::to_string(std::strlen(screen.text)) + " bytes, " + std::to_string(width) + " x " +
                   std::to_string(height) + "; goal: below 16.7 ms");
}
BENCHMARK(BM_RomFontRenderTextLongestMessage)->Unit(benchmark::kMillisecond);

// Reference: measuring the same text.
void BM_RomFontCalcTextAreaLongestMessage(benchmark::State& state) {
    RomFontBenchScreen& screen = RomFontBenchTheScreen();
    for (auto _ : state) {
        unsigned width = 0, height = 0;
        screen.font->CalcTextArea(screen.text, false, width, height);
        benchmark::DoNotOptimize(width + height);
    }
    state.SetItemsProcessed(state.iterations() * std::strlen(screen.text));
}
BENCHMARK(BM_RomFontCalcTextAreaLongestMessage)->Unit(benchmark::kMillisecond);

}  // namespace
