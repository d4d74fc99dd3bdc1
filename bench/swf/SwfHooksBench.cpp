// The middleware's hooks in the movie core: an extended event sent to 10
// listeners and delivered by the next step, beside the same 10 onEvent calls
// made by script (goal: within 2x); gradient textures beside a plain pixel
// loop of the same size (goal: within 1.5x); a 20-row list filled from the
// host's "DataProvider" every frame, tick and draw (goal: 0.5 ms, beside the
// 100-clip menu frame of SwfFrameBench).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/swf/FI.h"
#include "platform/swf/RecordingHost.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

std::vector<uint8_t> Compile(const std::string& source) {
    std::vector<uint8_t> block;
    std::string message;
    zwk::CompileScript(source, block, message);
    return block;
}

// Tag 12 is SWF's DoAction, so the source runs as the script of the movie's only frame.
std::vector<uint8_t> ScriptMovie(const std::string& source) {
    return swftest::TestMovie(640, 480).Tag(12, Compile(source)).ShowFrame().End().Finish();
}

// Shared by both event benchmarks, so that each ends in the same ten handlers and they differ only
// in how the handlers are reached.
const char* const kListeners =
    "var count = 0; var ls = [];"
    "for (var i = 0; i < 10; i++) { var l = {}; l.onEvent = function (a) { count = count + 1; }; ls.push(l); }";

// Owns the host, the movie bytes and the core. The core is given a pointer into movie, so the
// bytes must stay put and outlive it: the destructor body destroys the core before the members go.
struct Player {
    swf::RecordingHost host;
    std::vector<uint8_t> movie;
    PC_Object* core = nullptr;
    explicit Player(const std::vector<uint8_t>& bytes) : movie(bytes) {
        host.recording = false;
        core = host.CreatePlayer();
        FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, 0, 2, 0);
        FI_InitHardwareRendering(core, 640, 480, 54);
        // Runs the first frame's script before any timing, so listeners and handlers are already
        // installed when the loops start.
        Step();
    }
    ~Player() { FI_DestroyPlayer(core); }
    // Leaves the host's clock where it is, while Frame moves it on by one interval, converted from
    // milliseconds to microseconds, and also draws.
    void Step() { FI_DoPlayNoUpdate(core, true, 1); }
    void Frame() {
        host.clockUs += uint64_t(host.intervalMs) * 1000;
        FI_DoPlayNoUpdate(core, false, 1);
        FI_Update(core, 0);
    }
};

void BM_SendEventToTenListeners(benchmark::State& state) {
    Player player(ScriptMovie(std::string(kListeners) +
                              "for (var j = 0; j < 10; j++) { ExtendedEvents.ping.addListener(ls[j]); } stop();"));
    const std::u16string name = u"ping", argument = u"a";
    // Each entry points into its string, so both strings must live as long as texts. The event
    // name comes first, then its argument; lengths count UTF-16 units, 4 for "ping".
    const FI_Text texts[2] = {{name.data(), 2, uint32_t(name.size())}, {argument.data(), 2, uint32_t(argument.size())}};
    for (auto _ : state) {
        // Each send is followed by a step in the same iteration, so events don't pile up and every
        // pass pays for one delivery to ten listeners.
        benchmark::DoNotOptimize(FI_SendEvent(player.core, 2, texts));
        player.Step();  // delivers
    }
}
BENCHMARK(BM_SendEventToTenListeners);

// The handler runs once per step and makes the ten calls itself, so the time includes the script's
// own loop and its look-ups in ls.
void BM_TenOnEventCallsByScript(benchmark::State& state) {
    Player player(ScriptMovie(std::string(kListeners) +
                              "this.onEnterFrame = function () { for (var j = 0; j < 10; j++) { ls[j].onEvent(\"a\"); } };"
                              "stop();"));
    for (auto _ : state) {
        player.Step();
    }
}
BENCHMARK(BM_TenOnEventCallsByScript);

// Three stops: red, green at half alpha in the middle, and blue. The descriptor is zeroed first,
// so entries past count hold no stray data.
FI_GradientDescriptor Gradient(uint8_t mode) {
    FI_GradientDescriptor d{};
    d.count = 3;
    d.mode = mode;
    const uint8_t ratios[3] = {0, 128, 255};
    const uint8_t colors[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}};
    std::memcpy(d.ratios, ratios, 3);
    std::memcpy(d.colors, colors, sizeof colors);
    return d;
}

void BM_GradientData(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const FI_GradientDescriptor d = Gradient(h == 1 ? 0 : 1);
    // Four bytes a pixel: 4096 for 1024 x 1 and 65536 for 128 x 128. Widening w first keeps the
    // product from overflowing 32 bits.
    std::vector<uint8_t> buffer(std::size_t(w) * h * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FI_GetGradientData(&d, buffer.data(), w, h, FI_TEXTURE_RGBA8));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_GradientData)->Args({1024, 1})->Args({128, 128});

// The reference: one colour computed and stored per pixel, no gradient lookup.
void BM_PlainPixelLoop(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<uint8_t> buffer(std::size_t(w) * h * 4);
    for (auto _ : state) {
        uint8_t* p = buffer.data();
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x, p += 4) {
                // Scales x to 0..255 across the row: at width 1024, x = 512 gives 127 and x = 1023
                // gives 255. A width of 1 divides by 1 instead of 0.
                const uint32_t v = (x * 255u) / (w > 1 ? w - 1 : 1);
                p[0] = uint8_t(v);
                p[1] = uint8_t(255 - v);
                p[2] = uint8_t(y);
                p[3] = 255;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_PlainPixelLoop)->Args({1024, 1})->Args({128, 128});

// 20 rows, each a clip with a label, filled from the provider every frame.
std::vector<uint8_t> ListMovie() {
    swftest::TestMovie movie(640, 480, 0x1E00, 1);
    movie.FontByName(1, "menu.vfd");
    const std::vector<uint8_t> rowTags = swftest::TestMovie().Place(1, 2).Place(2, 3, 4, 2, "label").ShowFrame().End().Tags();
    movie.Rectangle(2, 300, 20, 0x304050FF).EditText(3, 280, 18, 1, 14, "row").Sprite(4, 1, rowTags);
    for (int i = 0; i < 20; ++i) {
        // The script finds its rows by these names and each row's text by "label", so the names
        // must match on both sides. Rows are 22 apart and 20 high; the last starts at 438 and ends
        // at 458, inside the 480 stage.
        movie.Place(uint16_t(i + 1), 4, 20, 20 + i * 22, "row" + std::to_string(i));
    }
    // The provider object is made once; the handler then requests all 20 records and sets all 20
    // labels again each frame.
    movie.Tag(12, Compile("var DP = vesk.utils.DataProvider; var list = new DP(\"list\");"
                          "this.onEnterFrame = function () {"
                          "  var page = list.request(0, 20);"
                          "  for (var i = 0; i < 20; i++) { this[\"row\" + i].label.text = page.data[i]; }"
                          "};"
                          "stop();"));
    return movie.ShowFrame().End().Finish();
}

void BM_ProviderListFrame(benchmark::State& state) {
    Player player(ListMovie());
    // The player's constructor has already run a step, but the records are replaced before the
    // first timed frame.
    player.host.providerRecords.clear();
    for (int i = 0; i < 20; ++i) {
        player.host.providerRecords.push_back("record " + std::to_string(i));
    }
    // Leaves out the calls made during set-up, so the average covers the timed frames alone.
    const uint64_t before = player.host.calls;
    for (auto _ : state) {
        player.Frame();
    }
    state.counters["calls/frame"] =
        benchmark::Counter(double(player.host.calls - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProviderListFrame)->Unit(benchmark::kMillisecond);

}  // namespace
