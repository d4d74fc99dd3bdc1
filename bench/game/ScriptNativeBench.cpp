// A native's cost as the state-machine script pays it: a Lua loop calling
// "GetGameTimer" through the registered proxy, beside the same loop calling a
// Lua function that does the timer's arithmetic (goal: at most 3 times its
// time).
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "game/script/ApplicationNatives.h"

namespace {

constexpr int kCalls = 1000;

const char* const kLoops = R"lua(
local seconds = 0
local function timer() return math.floor(seconds * 1000) end
function nativeLoop(n)
    local sum = 0
    for i = 1, n do sum = sum + GetGameTimer() end
    return sum
end
function luaLoop(n)
    local sum = 0
    for i = 1, n do sum = sum + timer() end
    return sum
end
)lua";

LuaScript* MakeScript() {
    ScriptManager::Instance()->Init();
    auto* script = new LuaScript();
    script->Load(reinterpret_cast<const unsigned char*>(kLoops), unsigned(std::strlen(kLoops)));
    RegisterScriptNatives(script);
    return script;
}

void RunLoop(benchmark::State& state, const char* function) {
    LuaScript* script = MakeScript();
    for (auto _ : state) {
        int sum = -1;
        script->Call(function, &sum, kCalls);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    delete script;
    ScriptManager::Instance()->Exit();
}

void BM_LuaCallsGetGameTimer(benchmark::State& state) {
    RunLoop(state, "nativeLoop");
    state.SetLabel("goal: at most 3x the Lua arithmetic");
}
BENCHMARK(BM_LuaCallsGetGameTimer)->Unit(benchmark::kMicrosecond);

void BM_LuaTimerArithmetic(benchmark::State& state) {
    RunLoop(state, "luaLoop");
    state.SetLabel("reference");
}
BENCHMARK(BM_LuaTimerArithmetic)->Unit(benchmark::kMicrosecond);

}  // namespace
