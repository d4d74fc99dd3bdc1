// One menu frame of the movie core (play step + draw) on a counting host,
// beside replaying the same call-outs into that host without the core.
// Menus of N clips, each a textured rectangle and an edit text. And the
// first frame of a movie that exports n ids, of one that defines n shapes in
// descending id order, a frame of a text of n characters in a font of n
// glyphs, a shape of n fill styles, a frame of n clips with action blocks, and
// the loop of a movie that places n objects in descending depth order, or in
// order under n clips a script attached, and of one whose frames replace and
// then remove its n objects, and the end of n clips a script gave a tween
// each (complexity fits over n).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/swf/FI.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/RecordingHost.h"
#include "platform/swf/ShapeTriangulator.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

std::vector<uint8_t> Menu(int clips) {
    swftest::TestMovie movie(640, 480, 0x1E00, 1);
    movie.Texture(1, 64, 32, "button").FontByName(2, "menu.vfd");
    const std::vector<uint8_t> buttonTags =
        swftest::TestMovie().Place(1, 3).Place(2, 4, 10, 8, "label").ShowFrame().End().Tags();
    movie.Rectangle(3, 200, 40, 0, 1, 64, 32).EditText(4, 180, 24, 2, 18, "Workouts").Sprite(5, 1, buttonTags);
    for (int i = 0; i < clips; ++i) {
        movie.Place(uint16_t(i + 1), 5, (i * 37) % 440, (i * 23) % 440, "button" + std::to_string(i));
    }
    return movie.ShowFrame().End().Finish();
}

// A movie played on a recording host that records nothing: set up before the
// player is made (fonts), stepped one frame at a time on the host's clock.
struct MoviePlayer {
    swf::RecordingHost host;
    std::vector<uint8_t> movie;  // the player reads it in place
    PC_Object* core = nullptr;
    explicit MoviePlayer(std::vector<uint8_t> bytes, uint32_t frames = 2, uint16_t width = 640,
                         uint16_t height = 480, const std::function<void(swf::RecordingHost&)>& setUp = {})
        : movie(std::move(bytes)) {
        host.recording = false;
        if (setUp) setUp(host);
        core = host.CreatePlayer();
        FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, 0, frames, 0);
        FI_InitHardwareRendering(core, width, height, 54);
    }
    ~MoviePlayer() { FI_DestroyPlayer(core); }
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    // The scripts and tags of one frame.
    void Step() {
        host.clockUs += uint64_t(host.intervalMs) * 1000;
        FI_DoPlayNoUpdate(core, false, 1);
    }
    // A whole frame: the step and its drawing.
    void Frame() {
        Step();
        FI_Update(core, 0);
    }
};

void BM_MenuFrame(benchmark::State& state) {
    MoviePlayer player(Menu(int(state.range(0))));
    player.Frame();
    for (auto _ : state) {
        player.Frame();
    }
    state.counters["clips"] = double(state.range(0));
    state.counters["calls/frame"] =
        benchmark::Counter(double(player.host.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MovieOfNExports(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<uint8_t> movie = swftest::TestMovie(64, 64)
                                           .Tag(56, swftest::Body([n](auto& o) {
                                                o.U16(uint32_t(n));
                                                for (int i = 0; i < n; ++i) {
                                                    o.U16(uint32_t(n - i));
                                                    o.String(("s" + std::to_string(i)).c_str());
                                                }
                                            }))
                                           .ShowFrame()
                                           .End()
                                           .Finish();
    for (auto _ : state) {
        MoviePlayer player(movie, 2, 64, 64);
        player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_MovieOfNExports)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity()->Unit(
    benchmark::kMillisecond);

// The first frame of a movie that defines n shapes in descending id order
// (each new id the smallest yet), then places the last one defined.
void BM_MovieOfNDescendingIds(benchmark::State& state) {
    const int n = int(state.range(0));
    swftest::TestMovie builder(64, 64);
    for (int i = 0; i < n; ++i) {
        builder.Rectangle(uint16_t(n - i), 4, 4, 0xFF0000FF);
    }
    const std::vector<uint8_t> movie = builder.Place(1, 1).ShowFrame().End().Finish();
    for (auto _ : state) {
        MoviePlayer player(movie, 2, 64, 64);
        player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_MovieOfNDescendingIds)->RangeMultiplier(4)->Range(1 << 10, 1 << 15)->Complexity()->Unit(
    benchmark::kMillisecond);

// One frame of an edit text of n characters in a font of n glyphs (codes
// from U+0100, the text's in reverse order): each character's glyph found.
void BM_FrameOfNCharsInAFontOfNGlyphs(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string text;
    for (int i = n; i-- > 0;) {
        const uint32_t code = 0x100u + uint32_t(i);
        if (code < 0x800) {
            text += char(0xC0 | (code >> 6));
        } else {
            text += char(0xE0 | (code >> 12));
            text += char(0x80 | ((code >> 6) & 0x3F));
        }
        text += char(0x80 | (code & 0x3F));
    }
    const std::vector<uint8_t> movie = swftest::TestMovie(640, 480)
                                           .FontByName(1, "wide.vfd")
                                           .EditText(2, 600, 400, 1, 12, text)
                                           .Place(1, 2)
                                           .ShowFrame()
                                           .End()
                                           .Finish();
    MoviePlayer player(movie, 2, 640, 480, [n](swf::RecordingHost& host) {
        host.fontFirst = 0x100;
        host.fontCount = uint16_t(n);
    });
    for (auto _ : state) {
        player.Frame();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FrameOfNCharsInAFontOfNGlyphs)->RangeMultiplier(4)->Range(1 << 8, 1 << 13)->Complexity()->Unit(
    benchmark::kMillisecond);

// A shape of n squares, each in a fill style of its own, triangulated fill by
// fill as its definition is.
void BM_ShapeOfNFills(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    swf::RecordingHost host;
    for (auto _ : state) {
        swf::ShapeTriangulator triangulator(nullptr);
        for (uint32_t i = 0; i < n; ++i) {
            const double x = 400.0 * (i % 256), y = 400.0 * (i / 256), s = 200;
            triangulator.AddLine(x, y, x + s, y, 0, i + 1);
            triangulator.AddLine(x + s, y, x + s, y + s, 0, i + 1);
            triangulator.AddLine(x + s, y + s, x, y + s, 0, i + 1);
            triangulator.AddLine(x, y + s, x, y, 0, i + 1);
        }
        swf::Vector<FI_Vertex> triangles{swf::Allocator<FI_Vertex>(nullptr)};
        for (uint32_t i = 0; i < n; ++i) {
            triangulator.Triangulate(i + 1, 4096, triangles);
        }
        benchmark::DoNotOptimize(triangles.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ShapeOfNFills)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

// A frame of n clips, each of whose two frames holds an action block: every
// frame queues n blocks and runs them in the tree's order.
void BM_FrameOfNClipsWithActions(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<uint8_t> clipTags =
        swftest::TestMovie().Tag(12, {0}).ShowFrame().Tag(12, {0}).ShowFrame().End().Tags();
    swftest::TestMovie builder(640, 480);
    builder.Sprite(1, 2, clipTags);
    for (int i = 0; i < n; ++i) {
        builder.Place(uint16_t(i + 1), 1);
    }
    const std::vector<uint8_t> movie = builder.ShowFrame().End().Finish();
    MoviePlayer player(movie);
    for (auto _ : state) {
        player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FrameOfNClipsWithActions)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(
    benchmark::kMillisecond);

// A movie of two frames whose first places n rectangles from the deepest
// depth up: every iteration plays the loop back to frame 1 (what the tags
// placed goes) and both frames.
void BM_LoopOfNDescendingPlacements(benchmark::State& state) {
    const int n = int(state.range(0));
    swftest::TestMovie builder(640, 480, 0x1E00, 2);
    builder.Rectangle(1, 10, 10, 0xFF0000FF);
    for (int i = n; i > 0; --i) {
        builder.Place(uint16_t(i), 1, i % 600, i % 400);
    }
    const std::vector<uint8_t> movie = builder.ShowFrame().ShowFrame().End().Finish();
    MoviePlayer player(movie);
    for (auto _ : state) {
        for (int step = 0; step < 2; ++step) player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoopOfNDescendingPlacements)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(
    benchmark::kMillisecond);

// The same loop with the n rectangles placed in depth order under n clips a
// script attached above them, which the loop keeps.
void BM_LoopOfNPlacementsUnderNAttached(benchmark::State& state) {
    const int n = int(state.range(0));
    swftest::TestMovie builder(640, 480, 0x1E00, 2);
    builder.Rectangle(1, 10, 10, 0xFF0000FF);
    for (int i = 1; i <= n; ++i) {
        builder.Place(uint16_t(i), 1, i % 600, i % 400);
    }
    std::vector<uint8_t> block;
    std::string message;
    // A step's script budget attaches some hundreds (each look-up on the root
    // walks its children): the script goes on where it stopped.
    const std::string source = "if (made == undefined) made = 0; for (var i = made; i < " + std::to_string(n) +
                               "; i++) { this.createEmptyMovieClip(\"c\" + i, 20000 + i); made = i + 1; }";
    if (!zwk::CompileScript(source, block, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    const std::vector<uint8_t> movie = builder.Tag(12, block).ShowFrame().ShowFrame().End().Finish();
    MoviePlayer player(movie);
    const ScriptThread* root = player.core->player->Root();
    for (int step = 0; step < 100000 && root->DisplayList().size() < std::size_t(2 * n); ++step) {
        player.Step();
    }
    if (root->DisplayList().size() != std::size_t(2 * n)) {
        state.SkipWithError("the script did not attach its clips");
    }
    for (auto _ : state) {
        for (int step = 0; step < 2; ++step) player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoopOfNPlacementsUnderNAttached)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(
    benchmark::kMillisecond);

// A movie of three frames: the first places n rectangles, the second
// replaces every one (a new object at each taken depth), the third removes
// them from the lowest depth up. Every iteration plays the three frames.
void BM_LoopOfNReplacementsAndRemovals(benchmark::State& state) {
    const int n = int(state.range(0));
    swftest::TestMovie builder(640, 480, 0x1E00, 3);
    builder.Rectangle(1, 10, 10, 0xFF0000FF).Rectangle(2, 10, 10, 0x00FF00FF);
    for (int i = 1; i <= n; ++i) {
        builder.Place(uint16_t(i), 1, i % 600, i % 400);
    }
    builder.ShowFrame();
    for (int i = 1; i <= n; ++i) {
        builder.Place(uint16_t(i), 2, i % 600, i % 400);
    }
    builder.ShowFrame();
    for (int i = 1; i <= n; ++i) {
        builder.Remove(uint16_t(i));
    }
    const std::vector<uint8_t> movie = builder.ShowFrame().End().Finish();
    MoviePlayer player(movie, 3);
    for (auto _ : state) {
        for (int step = 0; step < 3; ++step) player.Step();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoopOfNReplacementsAndRemovals)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(
    benchmark::kMillisecond);

// A script attaches n clips and makes a one-shot tween on each, keeping the
// tween objects; the next frame's tags remove the clips. Timed: that frame.
void BM_EndOfNClipsWithTweens(benchmark::State& state) {
    const int n = int(state.range(0));
    swftest::TestMovie builder(640, 480, 0x1E00, 2);
    std::vector<uint8_t> block;
    std::string message;
    const std::string source = "stop(); if (made == undefined) { made = 0; t = []; } for (var i = made; i < " +
                               std::to_string(n) +
                               "; i++) { var m = this.createEmptyMovieClip(\"c\" + i, i + 1);"
                               " t[i] = new vesk.utils.Tween(m, \"_x\", \"EaseNone\", 0, 1, 1, 0, 0, false, \"\");"
                               " made = i + 1; } if (made == " +
                               std::to_string(n) + ") play();";
    if (!zwk::CompileScript(source, block, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    builder.Tag(12, block).ShowFrame();
    for (int i = 1; i <= n; ++i) {
        builder.Remove(uint16_t(i));
    }
    const std::vector<uint8_t> movie = builder.ShowFrame().End().Finish();
    for (auto _ : state) {
        state.PauseTiming();
        {
            MoviePlayer player(movie);
            const ScriptThread* root = player.core->player->Root();
            for (int step = 0; step < 100000 && root->DisplayList().size() < std::size_t(n); ++step) {
                player.Step();
            }
            if (root->DisplayList().size() != std::size_t(n)) {
                state.SkipWithError("the script did not make its clips");
                break;
            }
            state.ResumeTiming();
            player.Step();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_EndOfNClipsWithTweens)->RangeMultiplier(2)->Range(1 << 7, 1 << 11)->Complexity()->Unit(
    benchmark::kMillisecond);

// Capturing table: forwards to the host's and keeps each call as a closure.
// Handles the host returned are mapped to the ones it returns on replay.
const SI_CalloutTable* g_inner = nullptr;
std::vector<std::function<void()>>* g_calls = nullptr;
std::unordered_map<const void*, void*> g_handles;

template <typename T>
T Mapped(T value) {
    return value;
}
inline void* Mapped(void* p) {
    auto it = g_handles.find(p);
    return it != g_handles.end() ? it->second : p;
}

// Calls f with the arguments' copies, handles mapped to the replay's own.
template <typename F, typename... A>
auto Call(F f, A... a) {
    ((a = Mapped(a)), ...);
    return f(a...);
}

template <typename R, typename Fn>
R Forward(Fn&& call) {
    if constexpr (std::is_pointer_v<R>) {
        R result = call(false);
        g_calls->push_back([call, old = static_cast<const void*>(result)]() mutable {
            g_handles[old] = const_cast<void*>(static_cast<const void*>(call(true)));
        });
        return result;
    } else {
        g_calls->push_back([call]() mutable { call(true); });
        return call(false);
    }
}

SI_CalloutTable CaptureTable(const SI_CalloutTable& inner) {
    SI_CalloutTable table = inner;
#define SWF_SI_CAPTURE_P(result, callout, entry, params, args)                                       \
    table.entry = [] SWF_SI_PARAMS_P(params) -> result {                                             \
        return Forward<result>([=](bool replay) mutable -> result {                                  \
            return replay ? Call(g_inner->entry, handle SWF_SI_TAIL args)                            \
                          : g_inner->entry(handle SWF_SI_TAIL args);                                 \
        });                                                                                          \
    };
#define SWF_SI_CAPTURE_H SWF_SI_CAPTURE_P
#define SWF_SI_CAPTURE_N(result, callout, entry, params, args)                                       \
    table.entry = [] SWF_SI_PARAMS_N(params) -> result {                                             \
        return Forward<result>([=](bool replay) mutable -> result {                                  \
            return replay ? Call(g_inner->entry SWF_SI_TAIL args) : g_inner->entry(SWF_SI_ONLY args); \
        });                                                                                          \
    };
#define SWF_SI_CAPTURE_D(result, callout, entry, params, args)
#define SWF_SI_TAIL(...) __VA_OPT__(, ) __VA_ARGS__
#define SWF_SI_ONLY(...) __VA_ARGS__
#define SWF_SI(form, result, callout, entry, params, args) SWF_SI_CAPTURE_##form(result, callout, entry, params, args)
#include "platform/swf/SICallouts.def"
#undef SWF_SI
    return table;
}

void BM_MenuReplay(benchmark::State& state) {
    MoviePlayer player(Menu(int(state.range(0))));
    player.Frame();
    std::vector<std::function<void()>> calls;
    g_inner = &player.host.Table();
    g_calls = &calls;
    const SI_CalloutTable capture = CaptureTable(player.host.Table());
    SI_SetCalloutTable(&capture);
    player.Frame();
    SI_SetCalloutTable(&player.host.Table());
    for (auto _ : state) {
        for (auto& call : calls) {
            call();
        }
    }
    g_handles.clear();
    state.counters["calls/frame"] = double(calls.size());
}
BENCHMARK(BM_MenuReplay)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
