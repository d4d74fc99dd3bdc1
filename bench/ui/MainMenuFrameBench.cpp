// One frame of the main menu movie (menus/main.zwk on the build's disc) drawn
// by the UI host's 2D pass (CVeskRenderer under the panel's player) at
// 640 x 480 (goal: 3 ms on 8 drawing workers), beside a colour and depth
// clear of the same target in the same run. The movie is loaded and ticked
// once before timing; every iteration waits for the drawing to finish.
#include <benchmark/benchmark.h>

#include <string>

#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "bench/ui/UiBenchSupport.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTargetHolder.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXHostSync.h"
#include "platform/host/HostOptions.h"
#include "ui/CMain.h"
#include "ui/IVeskPanel.h"
#include "ui/ScriptInterface.h"
#include "workout/data/LocaInfo.h"

namespace {

// The device, the disc's file system and the host with the main menu loaded
// and queued for drawing, made once for the run.
struct MenuBenchScene {
    MenuBenchScene() {
        const char* args[] = {"bench_ui", "--headless"};
        std::string error;
        HostParseOptions(2, args, error);
        StartUiBenchDevice(states);
        DVDSetRoot(HostGetOptions().dataDir.c_str());
        FileSystem::Instance()->Init();
        GameShortcuts::SetAll(FileSystem::Instance());
        CVesk::CMain::Instance()->Init(loca);
        const int id = CVesk::ScriptInterface::Create2DFlashPanel("[ZKVesk]/menus/", "main.zwk");
        if (id < 0) return;
        CVesk::ScriptInterface::InitFlashPanelSync(id);
        panel = CVesk::CMain::Instance()->GetPanelByID(std::uint32_t(id));
        if (panel == nullptr || !panel->IsLoaded()) {
            panel = nullptr;
            return;
        }
        CVesk::CMain::Instance()->AddToRenderQueue(std::uint32_t(id));
        CVesk::CMain::Instance()->Update(1.0f / 60.0f);
        target = new RenderTargetHolder<BackBuffer>(RenderDevice::Instance()->GetBackBuffer());
        // A frame that leaves the clear colour everywhere measures nothing.
        DrawMenuFrame(target);
        for (u32 y = 0; y < 480; y += 4) {
            for (u32 x = 0; x < 640; x += 4) {
                const GXColor c = GXHostReadEfbColor(x, y);
                if (c.r != 20 || c.g != 40 || c.b != 60) ++drawnSamples;
            }
        }
    }
    static void DrawMenuFrame(IRenderTarget* target) {
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH,
                                        ColorRGBA(20, 40, 60, 255), 1.0f, 0);
        CVesk::CMain::Instance()->BeginRender();
        CVesk::CMain::Instance()->Render2D(target);
        CVesk::CMain::Instance()->EndRender();
        GXDrawDone();
    }
    RenderStatesBuffer states;
    CData::LocaInfo loca;  // empty: labels show their keys
    CVesk::IVeskPanel* panel = nullptr;
    RenderTargetHolder<BackBuffer>* target = nullptr;
    u32 drawnSamples = 0;  // of every fourth pixel of every fourth row
};

MenuBenchScene& TheMenuBenchScene() {
    static MenuBenchScene* scene = new MenuBenchScene();  // kept to the end of the run
    return *scene;
}

void BM_UiMainMenuFrame640x480(benchmark::State& state) {
    MenuBenchScene& scene = TheMenuBenchScene();
    if (scene.panel == nullptr || scene.drawnSamples == 0) {
        state.SkipWithError("menus/main.zwk did not load from the build's disc or drew nothing");
        return;
    }
    SetUiBenchWorkers(state);
    for (auto _ : state) MenuBenchScene::DrawMenuFrame(scene.target);
    state.counters["drawn_samples"] = scene.drawnSamples;
}
BENCHMARK(BM_UiMainMenuFrame640x480)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_UiMainMenuReference_ClearColourAndDepth(benchmark::State& state) {
    TheMenuBenchScene();
    RunUiClearReference(state);
}
BENCHMARK(BM_UiMainMenuReference_ClearColourAndDepth)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
