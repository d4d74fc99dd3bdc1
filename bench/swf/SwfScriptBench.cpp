// The script VM: the loop function beside the same loop in Lua 5.1 on global
// variables (goal: within 3x), and a 100-clip menu whose every clip runs an
// onEnterFrame handler beside the same menu unscripted (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/swf/FI.h"
#include "platform/swf/RecordingHost.h"
#include "platform/swf/script/ActionVM.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Turns script source into the action block that the VM runs directly or that a movie carries in a
// tag.
std::vector<uint8_t> Compile(const std::string& source) {
    std::vector<uint8_t> block;
    std::string message;
    zwk::CompileScript(source, block, message);
    return block;
}

constexpr int kLoop = 50000;  // iterations per call: about 13 actions each, inside one step's budget

// Seconds for one f(kLoop) in the VM, and the actions it ran.
double VmLoop(swf::script::ActionVM& vm, const std::vector<uint8_t>& call, uint32_t& actions) {
    // Starting a step here, ahead of the clock, gives each call a fresh action budget and makes
    // ActionsThisStep count this call alone.
    vm.BeginStep();
    const auto start = Clock::now();
    vm.Run(call.data(), call.size());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    actions = vm.ActionsThisStep();
    return seconds;
}

// Times one call of the global f, which must already be defined. The look-up, the argument push
// and reading the result are timed as well; the final pop leaves the stack as it was, so repeated
// calls don't grow it.
double LuaLoop(lua_State* L) {
    const auto start = Clock::now();
    lua_getglobal(L, "f");
    lua_pushnumber(L, kLoop);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ScriptLoopBesideLua(benchmark::State& state) {
    swf::RecordingHost host;
    host.recording = false;
    swf::script::ActionVM vm(&host);
    const std::vector<uint8_t> define =
        Compile("function f(n) { var s = 0; for (var i = 0; i < n; i++) { s = s + i; } return s; }");
    // The definition runs once in a step of its own, and only this call is repeated. It sums 0 to
    // 49999, which is 1249975000, a value a double holds exactly.
    const std::vector<uint8_t> call = Compile("r = f(" + std::to_string(kLoop) + ");");
    vm.BeginStep();
    vm.Run(define.data(), define.size());
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Without local, s and i are globals, so each access goes through Lua's globals table; only
    // the parameter n is a local.
    luaL_dostring(L, "function f(n) s = 0 i = 0 while i < n do s = s + i i = i + 1 end return s end");
    double vmSeconds = 0, luaSeconds = 0;
    uint64_t actions = 0;
    for (auto _ : state) {
        uint32_t ran = 0;
        // The two engines take turns within an iteration and are timed by their own clocks. The
        // benchmark's own time covers both together, so the counters are what to compare.
        vmSeconds += VmLoop(vm, call, ran);
        actions += ran;
        luaSeconds += LuaLoop(L);
    }
    lua_close(L);
    const double n = double(state.iterations());
    // Total seconds over passes and loop turns: 0.5 s in 100 passes is 0.5 / 100 / 50000 * 1e9 =
    // 100 ns a turn.
    state.counters["vm_ns_per_iteration"] = vmSeconds / n / kLoop * 1e9;
    state.counters["lua_ns_per_iteration"] = luaSeconds / n / kLoop * 1e9;
    state.counters["vm_actions_per_s"] = double(actions) / vmSeconds;
    state.counters["vm_over_lua"] = vmSeconds / luaSeconds;
    // Printed beside the ratio for the reader; nothing here compares the two or fails the run.
    state.counters["goal_at_most"] = 3;
}
BENCHMARK(BM_ScriptLoopBesideLua)->Unit(benchmark::kMillisecond);

// SWF0's 100-clip menu; scripted, each clip counts its frames in onEnterFrame.
std::vector<uint8_t> Menu(bool scripted) {
    constexpr int clips = 100;
    swftest::TestMovie movie(640, 480, 0x1E00, 1);
    movie.Texture(1, 64, 32, "button").FontByName(2, "menu.vfd");
    const std::vector<uint8_t> buttonTags =
        swftest::TestMovie().Place(1, 3).Place(2, 4, 10, 8, "label").ShowFrame().End().Tags();
    movie.Rectangle(3, 200, 40, 0, 1, 64, 32).EditText(4, 180, 24, 2, 18, "Workouts").Sprite(5, 1, buttonTags);
    for (int i = 0; i < clips; ++i) {
        // The modulo keeps every button on the stage: a 200 x 40 rectangle placed at most at 439
        // ends by 639 across and 479 down.
        movie.Place(uint16_t(i + 1), 5, (i * 37) % 440, (i * 23) % 440, "button" + std::to_string(i));
    }
    if (scripted) {
        // All clips share one tick function, which counts on whichever clip it is called for.
        // ticks starts at 0 so that the addition is numeric, and the loop's 100 must match clips.
        movie.Tag(12, Compile("function tick() { this.ticks = this.ticks + 1; }"
                              "for (var i = 0; i < 100; i++) { var b = this[\"button\" + i]; b.ticks = 0;"
                              " b.onEnterFrame = tick; }"));
    }
    return movie.ShowFrame().End().Finish();
}

// Holds one menu with its own host and core. The core points into movie, so it is destroyed in the
// destructor body, while the bytes and the host still exist.
struct Player {
    swf::RecordingHost host;
    std::vector<uint8_t> movie;
    PC_Object* core = nullptr;
    explicit Player(bool scripted) : movie(Menu(scripted)) {
        host.recording = false;
        core = host.CreatePlayer();
        FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, 0, 2, 0);
        FI_InitHardwareRendering(core, 640, 480, 54);
        // The first frame runs the script that installs the handlers, so it is played here and its
        // time is dropped.
        Frame();
    }
    ~Player() { FI_DestroyPlayer(core); }
    // Plays and draws one frame and returns its wall time, because two players share one benchmark
    // loop and need separate totals.
    double Frame() {
        const auto start = Clock::now();
        host.clockUs += uint64_t(host.intervalMs) * 1000;
        FI_DoPlayNoUpdate(core, false, 1);
        FI_Update(core, 0);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

void BM_ScriptedMenuBesideUnscripted(benchmark::State& state) {
    // Both menus are built before the loop and advance one frame each per iteration, so a change
    // in machine load falls on both about equally.
    Player scripted(true), plain(false);
    double scriptedSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        scriptedSeconds += scripted.Frame();
        plainSeconds += plain.Frame();
    }
    const double n = double(state.iterations());
    state.counters["scripted_us_per_frame"] = scriptedSeconds / n * 1e6;
    state.counters["unscripted_us_per_frame"] = plainSeconds / n * 1e6;
    // Both totals cover the same number of frames, so they divide directly: 3 ms against 2 ms
    // gives 1.5, just at the goal.
    state.counters["scripted_over_unscripted"] = scriptedSeconds / plainSeconds;
    state.counters["goal_at_most"] = 1.5;
}
BENCHMARK(BM_ScriptedMenuBesideUnscripted)->Unit(benchmark::kMillisecond);

}  // namespace
