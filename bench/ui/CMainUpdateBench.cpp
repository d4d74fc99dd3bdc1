// The UI host's per-frame update of 8 loaded panels, each a 100-clip menu,
// against ticking the same 8 players directly in the same run: the host's
// walk, locks and input costs on top of the movies' own work.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/platform/swf/TestMovie.h"
#include "ui/CMain.h"
#include "ui/CVeskPlayer.h"
#include "ui/IVeskPanel.h"
#include "ui/ScriptInterface.h"
#include "ui_middleware/PlayerPrivate.h"

namespace {

// Builds a one-frame movie of 100 rectangles. The numbers i + 1 run from 1 to 100 so that each
// shape has its own, and the sizes vary from 20 x 10 to 26 x 14. The last one, i = 99, is placed
// at 495, 297.
swftest::Bytes UpdateBenchMenu() {
    swftest::TestMovie movie(640, 480);
    for (int i = 0; i < 100; ++i) {
        movie.Rectangle(uint16_t(i + 1), 20 + i % 7, 10 + i % 5, 0x336699FFu)
            .Place(uint16_t(i + 1), uint16_t(i + 1), i * 5 % 600, i * 3 % 440);
    }
    return movie.ShowFrame().Finish();
}

// A 2D panel whose movie comes from memory instead of the disc.
class UpdateBenchPanel : public CVesk::IVeskPanel {
public:
    using IVeskPanel::IVeskPanel;
    // Draws nothing, as only updating is measured.
    void Render(IRenderTarget*) override {}
    bool IsPanel2D() const override { return true; }
    CVesk::Types::EPanelType GetType() const override { return CVesk::Types::PANEL_TYPE_2D; }
    // The base Init runs first because the player it sets up is used on the next lines. It gets an
    // empty movie name, and the generated bytes are loaded instead; they are built once and shared
    // by all the panels.
    int Init(const char* folder, const char*, Script* script) override {
        IVeskPanel::Init(folder, "", script);
        static const swftest::Bytes bytes = UpdateBenchMenu();
        return GetPlayer()->GetPrivate()->LoadMovie(bytes.data(), bytes.size(), false);
    }
};

// Has the signature CMain::panelMaker expects; the panel type and the blur are ignored.
CVesk::IVeskPanel* MakeUpdateBenchPanel(CVesk::Types::EPanelType, std::uint32_t id, const CData::LocaInfo* loca,
                                        CVesk::CBackBufferDuplicator* duplicator, CVesk::CBackBufferBlur*) {
    return new UpdateBenchPanel(id, loca, duplicator);
}

struct UpdateBenchHost {
    UpdateBenchHost() {
        // Must be set before the first panel is created, or the host would not make
        // UpdateBenchPanel objects.
        CVesk::CMain::panelMaker = &MakeUpdateBenchPanel;
        CVesk::CMain::Instance()->Init(*reinterpret_cast<const CData::LocaInfo*>(&loca));
        for (int i = 0; i < 8; ++i) {
            const std::string movie = "bench" + std::to_string(i) + ".zwk";
            const int id = CVesk::ScriptInterface::Create2DFlashPanel("menus", movie.c_str());
            CVesk::ScriptInterface::InitFlashPanelSync(id);
            panels.push_back(CVesk::CMain::Instance()->GetPanelByID(std::uint32_t(id)));
        }
    }
    // The host is closed first, then the maker is reset, so each benchmark starts with a new host
    // and its own 8 panels.
    ~UpdateBenchHost() {
        CVesk::CMain::Instance()->Exit();
        CVesk::CMain::panelMaker = nullptr;
    }
    long long loca[8] = {};
    std::vector<CVesk::IVeskPanel*> panels;
};

void BM_CMainUpdate8Panels(benchmark::State& state) {
    UpdateBenchHost host;
    for (auto _ : state) CVesk::CMain::Instance()->Update(1.0f / 60.0f);
}
BENCHMARK(BM_CMainUpdate8Panels);

void BM_CMainUpdate8Panels_PlayersTicked(benchmark::State& state) {
    UpdateBenchHost host;
    for (auto _ : state) {
        for (CVesk::IVeskPanel* panel : host.panels) {
            // 16666 is the 1/60 s step of the other benchmark in whole microseconds, so both
            // advance the movies equally.
            benchmark::DoNotOptimize(panel->GetPlayer()->Tick(16666, vesk::Player::kTickCatchUp, 5));
        }
    }
}
BENCHMARK(BM_CMainUpdate8Panels_PlayersTicked);

}  // namespace
