// A script listener's cost per delivery: a "GameStateInitComplete" of a state
// with four parameters handed to the listener (five texts: the name, then the
// values), beside Script::Call of the same function with the same five texts
// (goal: at most 1.5 times its time).
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "game/GameStateParameters.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "game/script/ScriptEventListener.h"

namespace {

const char* const kReceiver = R"lua(
seen = 0
function onStateReady(state, a, b, c, d)
    seen = seen + 1
    return 0
end
)lua";

LuaScript* MakeReceiver() {
    ScriptManager::Instance()->Init();
    auto* script = new LuaScript();
    script->Load(reinterpret_cast<const unsigned char*>(kReceiver), unsigned(std::strlen(kReceiver)));
    return script;
}

GameStateParameters FourParameters() {
    GameStateParameters parameters("WorkoutState");
    parameters.AddParameter("param", "demo_workout");
    parameters.AddParameter("mode", "single");
    parameters.AddParameter("level", "3");
    parameters.AddParameter("camera", "off");
    return parameters;
}

void BM_ListenerHearsInitComplete(benchmark::State& state) {
    LuaScript* script = MakeReceiver();
    const Evt_GS_InitComplete event(FourParameters());
    ScriptEventListener listener(script, String("onStateReady"));
    for (auto _ : state) benchmark::DoNotOptimize(listener.HandleEvent(event));
    state.SetLabel("goal: at most 1.5x Script::Call");
    delete script;
    ScriptManager::Instance()->Exit();
}
BENCHMARK(BM_ListenerHearsInitComplete)->Unit(benchmark::kMicrosecond);

void BM_ScriptCallWithTheSameTexts(benchmark::State& state) {
    LuaScript* script = MakeReceiver();
    // The texts as the listener passes them: the name, then the values by
    // parameter name.
    for (auto _ : state) {
        int result = 0;
        script->Call("onStateReady", &result, "WorkoutState", "off", "3", "single", "demo_workout");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("reference");
    delete script;
    ScriptManager::Instance()->Exit();
}
BENCHMARK(BM_ScriptCallWithTheSameTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
