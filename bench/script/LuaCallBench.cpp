// One C++ -> Lua call with two arguments and a result: through the script
// host (Script::Call under the call lock, protected operations) against the
// bare Lua C API on the same interpreter.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/scripting/LuaScript.h"

extern "C" {
#include <lua.h>
}

namespace {

const char* kSource = "function add(a, b) return a + b end";

void BM_ScriptCall(benchmark::State& state) {
    LuaScript script;
    script.Load(reinterpret_cast<const unsigned char*>(kSource), unsigned(std::strlen(kSource)));
    int i = 0;
    for (auto _ : state) {
        int result = 0;
        script.Call("add", &result, i, 2);
        benchmark::DoNotOptimize(result);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptCall);

void BM_LuaApiCall(benchmark::State& state) {
    LuaScript script;
    script.Load(reinterpret_cast<const unsigned char*>(kSource), unsigned(std::strlen(kSource)));
    lua_State* L = script.GetState();
    int i = 0;
    for (auto _ : state) {
        lua_getglobal(L, "add");
        lua_pushnumber(L, i);
        lua_pushnumber(L, 2);
        lua_pcall(L, 2, 1, 0);
        int result = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        benchmark::DoNotOptimize(result);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LuaApiCall);

// What the host's call adds at least: the call lock taken and released once
// (the console mutex under the manager's critical section).
void BM_ScriptCallLockPair(benchmark::State& state) {
    LuaScript script;  // makes the manager
    for (auto _ : state) {
        ScriptCallLock lock;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScriptCallLockPair);

}  // namespace
