// The Lua binding: values both ways, natives with missing arguments, modules
// through the file system, silenced print, exported tables and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/files/FilesTestSupport.h"
#include "base/files/FileSystem.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptTestSupport.h"

extern "C" {
#include <lua.h>
}

using script_test::ErrorCapture;

namespace {

bool RunText(LuaScript& script, const char* text) {
    return script.Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text)));
}

// The script's global name as text ("" when it is not a string or number).
std::string Global(LuaScript& script, const char* name) {
    lua_State* L = script.GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text != nullptr ? text : "";
    lua_pop(L, 1);
    return result;
}

int lastInt = -1;
bool lastBool = true;
const char* lastText = nullptr;
std::vector<String> lastStrings;

}  // namespace

TEST(LuaScript, CallsScriptFunctionsWithEveryScalarType) {
    ErrorCapture errors;
    LuaScript script;
    RunText(script, R"(
        function add(a, b) return a + b end
        function greet(name, excited) if excited then return "hi " .. name .. "!" end return "hi " .. name end
        function half(x) return x / 2 end
        function nothing() return nil end
        function seven() return 7 end
        function truth(x) return x end
    )");
    int sum = 0;
    EXPECT_TRUE(script.Call("add", &sum, 2, 40));
    EXPECT_EQ(sum, 42);
    String text("unchanged");
    EXPECT_TRUE(script.Call("greet", &text, String("ann"), true));
    EXPECT_STREQ(text.c_str(), "hi ann!");
    EXPECT_TRUE(script.Call("greet", &text, "bob", false));
    EXPECT_STREQ(text.c_str(), "hi bob");
    float half = 0;
    EXPECT_TRUE(script.Call("half", &half, 5.0f));
    EXPECT_EQ(half, 2.5f);
    bool truth = false;
    EXPECT_TRUE(script.Call("truth", &truth, 0));  // 0 is true in Lua
    EXPECT_TRUE(truth);

    // A nil String result leaves the String alone; a number gives its text.
    script.PreCallFunc("nothing");
    script.CallFunc(true);
    EXPECT_FALSE(script.PopReturnValue(&text));
    script.PostCallFunc();
    EXPECT_STREQ(text.c_str(), "hi bob");
    EXPECT_TRUE(script.Call("seven", &text));
    EXPECT_STREQ(text.c_str(), "7");
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    EXPECT_TRUE(script_test::Errors().empty());
}

TEST(LuaScript, NativesReadMissingArgumentsAsDefaults) {
    LuaScript script;
    script.AddNativeFunction("twice", +[](int v) { return v * 2; });
    script.AddNativeFunction("pair", +[](int v, bool b) {
        lastInt = v;
        lastBool = b;
    });
    script.AddNativeFunction("text", +[](const char* t) { lastText = t; });
    script.AddNativeFunction("upper", +[](const char* t) {
        String s(t);
        s.ToUpper();
        return s;
    });
    lastText = "unchanged";
    RunText(script, R"(
        a = twice()
        b = twice("12")
        pair(5)
        text()
        c = upper(12)
        d = upper("abc")
    )");
    EXPECT_EQ(Global(script, "a"), "0");
    EXPECT_EQ(Global(script, "b"), "24");
    EXPECT_EQ(lastInt, 5);
    EXPECT_FALSE(lastBool);
    EXPECT_EQ(lastText, nullptr);  // left out: null
    EXPECT_EQ(Global(script, "c"), "12");
    EXPECT_EQ(Global(script, "d"), "ABC");
}

TEST(LuaScript, VectorsAndTablesCrossBothWays) {
    ErrorCapture errors;
    LuaScript script;
    script.AddNativeFunction("order", +[]() { return std::vector<int>{3, 1}; });
    script.AddNativeFunction("names", +[](int n, std::vector<String> names) {
        lastInt = n;
        lastStrings = names;
    });
    RunText(script, R"(
        local t = order()
        ok = (#t == 2 and t[1] == 3 and t[2] == 1) and "yes" or "no"
        names(2, {"x", "y", 3})
        function sum(v) local s = 0 for i = 1, #v do s = s + v[i] end return s end
        function join(v) return table.concat(v, ",") end
        function list() return {"p", "q"} end
        function weights() return {w = 2.5} end
    )");
    EXPECT_EQ(Global(script, "ok"), "yes");
    EXPECT_EQ(lastInt, 2);
    ASSERT_EQ(lastStrings.size(), 3u);
    EXPECT_STREQ(lastStrings[2].c_str(), "3");

    // A number read as text must not disturb the arguments after it.
    static std::string label;
    static int second = 0;
    static std::vector<String> items;
    script.AddNativeFunction("mixed", +[](const char* t, int n, std::vector<String> v) {
        label = t;
        second = n;
        items = v;
    });
    RunText(script, "mixed(12, 5, {'p'})");
    EXPECT_EQ(label, "12");
    EXPECT_EQ(second, 5);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].c_str(), "p");

    int sum = 0;
    EXPECT_TRUE(script.Call("sum", &sum, std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sum, 6);
    float fsum = 0;
    EXPECT_TRUE(script.Call("sum", &fsum, std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(fsum, 0.75f);
    String joined;
    EXPECT_TRUE(script.Call("join", &joined, std::vector<String>{"a", "b"}));
    EXPECT_STREQ(joined.c_str(), "a,b");
    EXPECT_TRUE(script.Call("join", &joined, std::vector<const char*>{"c", "d"}));
    EXPECT_STREQ(joined.c_str(), "c,d");

    std::vector<String> list;
    EXPECT_TRUE(script.Call("list", &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[1].c_str(), "q");
    script.PreCallFunc("weights");
    script.CallFunc(true);
    std::map<const char*, float> weights;
    script.PopReturnValue(&weights);
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_STREQ(weights.begin()->first, "w");
    EXPECT_EQ(weights.begin()->second, 2.5f);
    script.PostCallFunc();
    EXPECT_TRUE(script_test::Errors().empty());
}

// Keys built at run time belong to the table alone: after the table is
// popped they must stay valid as long as the handed-out values do.
TEST(LuaScript, MapKeysOutliveTheTable) {
    LuaScript script;
    RunText(script, "function scores() local t = {} t[string.rep('k', 3) .. 'ey'] = 7 return t end");
    script.PreCallFunc("scores");
    script.CallFunc(true);
    std::map<const char*, int> scores;
    script.PopReturnValue(&scores);
    lua_gc(script.GetState(), LUA_GCCOLLECT, 0);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_STREQ(scores.begin()->first, "kkkey");
    EXPECT_EQ(scores.begin()->second, 7);
    script.PostCallFunc();
}

TEST(LuaScript, ParameterArraysPushByType) {
    LuaScript script;
    RunText(script, "function count(a, b, c, d) return (a == 4 and 1 or 0) + (b == 'txt' and 10 or 0) + "
                "(c == true and 100 or 0) + (d == nil and 1000 or 0) end");
    ScriptParameter parameters[4];
    parameters[0].Set(4);
    parameters[1].Set("txt");
    parameters[2].Set(true);
    // parameters[3] has no type and pushes nothing
    static_assert(sizeof(parameters[0].value) >= sizeof(void*));
    int result = 0;
    ScriptCallLock lock;
    EXPECT_TRUE((Script::CallHelper2<int, ScriptParameter*, int>::Call(&script, "count", &result, parameters, 4)));
    EXPECT_EQ(result, 1111);
}

TEST(LuaScript, PrintWritesNothing) {
    ErrorCapture errors;
    LuaScript script;
    testing::internal::CaptureStdout();
    RunText(script, R"(
        print("hello", 1, nil, {})
        ok, msg = pcall(print, setmetatable({}, {__tostring = function() return {} end}))
        ok = tostring(ok)
    )");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Global(script, "ok"), "false");  // tostring must still give a string
    EXPECT_TRUE(script_test::Errors().empty());
}

TEST(LuaScript, ErrorsAreReportedWithNameAndLine) {
    ErrorCapture errors;
    LuaScript script;
    script.SetName(String("Broken"));
    RunText(script, "x = 1\n\nthis is not lua\n");
    ASSERT_EQ(script_test::Errors().size(), 1u);
    EXPECT_TRUE(errors.Saw("Broken")) << script_test::Errors()[0];
    EXPECT_TRUE(errors.Saw(":3:")) << script_test::Errors()[0];

    script_test::Errors().clear();
    RunText(script, "function fails()\n  local t = nil\n  return t.field\nend\n");
    int result = 5;
    EXPECT_FALSE(script.Call("fails", &result));
    EXPECT_TRUE(errors.Saw(":3:")) << (script_test::Errors().empty() ? "" : script_test::Errors()[0]);
    EXPECT_FALSE(script.Call("doesNotExist", &result));
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

// How a call's lookup, arguments and call fail, whatever arguments it
// carries: each row's calls leave the same reports and the stack as found.
TEST(LuaScript, CallsReportTheirLookupAndCallFailuresInOrder) {
    struct Row {
        const char* name;
        const char* setup;       // run before the call
        const char* function;
        bool ok;
        std::vector<const char*> reports;  // a part of each report, in order
    };
    const Row rows[] = {
        {"missing function", "", "none", false, {"attempt to call a nil value"}},
        {"raising function", "function boom() error('boom here') end", "boom", false, {"boom here"}},
        {"lookup raising", "setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end})", "absent",
         false, {"no global absent", "attempt to call a nil value"}},
        {"lookup through __index", "setmetatable(_G, {__index = function(t, k) return function() return 9 end end})",
         "made", true, {}},
    };
    for (const Row& row : rows) {
        for (int arguments = 0; arguments < 3; ++arguments) {
            ErrorCapture errors;
            script_test::Errors().clear();
            LuaScript script;
            RunText(script, row.setup);
            int result = -1;
            bool ok = false;
            if (arguments == 0) ok = script.Call(row.function, &result);
            if (arguments == 1) ok = script.Call(row.function, &result, 1, 2.5f, true);
            if (arguments == 2) ok = script.Call(row.function, &result, 1, String("text"), false);
            EXPECT_EQ(ok, row.ok) << row.name << " " << arguments;
            if (row.ok) {
                EXPECT_EQ(result, 9) << row.name;
            }
            ASSERT_EQ(script_test::Errors().size(), row.reports.size()) << row.name << " " << arguments;
            for (std::size_t i = 0; i < row.reports.size(); ++i) {
                EXPECT_NE(script_test::Errors()[i].find(row.reports[i]), std::string::npos)
                    << row.name << " " << arguments << ": " << script_test::Errors()[i];
            }
            EXPECT_EQ(lua_gettop(script.GetState()), 0) << row.name;
        }
    }
}

// Every argument reaches the function in order, past the ones a call holds
// back and across a text in the middle; a lookup prepared but never called
// still happens.
TEST(LuaScript, ArgumentsArriveInOrderAndAnUncalledLookupStillRuns) {
    ErrorCapture errors;
    LuaScript script;
    RunText(script, R"(
        function join(...)
            local parts = {}
            for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
            return table.concat(parts, ",")
        end
        looked = 0
        setmetatable(_G, {__index = function(t, k) looked = looked + 1 end})
    )");
    String text;
    EXPECT_TRUE(script.Call("join", &text, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5f));
    EXPECT_STREQ(text.c_str(), "1,2,3,4,5,6,7,8,9,10.5");
    EXPECT_TRUE(script.Call("join", &text, true, 2, String("x"), false, 0.25f));
    EXPECT_STREQ(text.c_str(), "true,2,x,false,0.25");
    script.PreCallFunc("unknown");
    script.PostCallFunc();
    EXPECT_EQ(Global(script, "looked"), "1");
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    EXPECT_TRUE(script_test::Errors().empty());
}

TEST(LuaScript, ExportTableBuildsNestedTables) {
    LuaScript script;
    ScriptParameter five;
    five.Set(5);
    ScriptParameter name;
    name.Set("n");
    script.ExportTable("a.b", "x", &five, true);
    RunText(script, "keep = a.b");
    script.ExportTable("a.b", "y", &name, true);
    RunText(script, "same = tostring(keep == a.b) .. a.b.x .. a.b.y");
    EXPECT_EQ(Global(script, "same"), "true5n");
    ScriptParameter values[3];
    const char* keys[3] = {"Local", "DLC", "Extern"};
    for (int i = 0; i < 3; ++i) {
        values[i].Set(i);
        script.ExportTable("ContentType", keys[i], &values[i], true);
    }
    RunText(script, "ct = ContentType.Local + ContentType.DLC * 10 + ContentType.Extern * 100");
    EXPECT_EQ(Global(script, "ct"), "210");
}

namespace {

int liveGuards = 0;
struct Guard {
    Guard() { ++liveGuards; }
    ~Guard() { --liveGuards; }
};
LuaScript* failingScript = nullptr;

// A native holding C++ objects whose Lua operation fails: the error reaches
// the script only after the native's frames ended.
void FailingNative(int, std::vector<String> names) {
    Guard guard;
    std::vector<String> held = names;
    ScriptParameter p;
    p.Set(1);
    failingScript->ExportTable("t", "k", &p, false);  // the top is a number: indexing it fails
}

}  // namespace

TEST(LuaScript, LuaErrorsInsideNativesNeverSkipDestructors) {
    ErrorCapture errors;
    LuaScript script;
    failingScript = &script;
    script.AddNativeFunction("failing", &FailingNative);
    RunText(script, R"(
        ok, message = pcall(failing, 1, {"a"}, 7)
        ok = tostring(ok)
    )");
    EXPECT_EQ(Global(script, "ok"), "false");
    EXPECT_NE(Global(script, "message").find("index"), std::string::npos) << Global(script, "message");
    EXPECT_EQ(liveGuards, 0);
    failingScript = nullptr;
}

TEST(LuaScript, CopiesHaveTheirOwnState) {
    LuaScript original;
    RunText(original, "value = 1");
    LuaScript copy(original);
    EXPECT_NE(copy.GetState(), original.GetState());
    RunText(copy, "value = 2");
    EXPECT_EQ(Global(original, "value"), "1");
}

class LuaModuleTest : public files_test::DiscFixture {};

TEST_F(LuaModuleTest, RequireReadsModulesThroughTheFileSystem) {
    const std::string module = "local M = {} function M.answer() return 42 end return M\n";
    WriteFile("wii/scripts/ui/menu.lua", files_test::Bytes(module.begin(), module.end()));
    ErrorCapture errors;
    LuaScript script;
    script.SetRequireSearchPath(String(";[PP]/nothing/?.lua;[PP]/wii/scripts/?.lua"));
    RunText(script, R"(
        local menu = require("ui.menu")
        answer = menu.answer()
        ok, message = pcall(require, "ui.absent")
        ok = tostring(ok)
    )");
    EXPECT_EQ(Global(script, "answer"), "42");
    EXPECT_EQ(Global(script, "ok"), "false");
    EXPECT_NE(Global(script, "message").find("[PP]/wii/scripts/?.lua"), std::string::npos);
}

TEST_F(LuaModuleTest, ModulesWithErrorsAreReportedByPath) {
    const std::string module = "return {\n  broken = \n";
    WriteFile("mods/bad.lua", files_test::Bytes(module.begin(), module.end()));
    ErrorCapture errors;
    LuaScript script;
    script.SetRequireSearchPath(String("[PP]/mods/?.lua"));
    RunText(script, "ok = tostring(pcall(require, 'bad'))");
    EXPECT_EQ(Global(script, "ok"), "false");
    EXPECT_TRUE(errors.Saw("mods/bad.lua:")) << (script_test::Errors().empty() ? "" : script_test::Errors()[0]);
}

namespace {

bool failNextGrowth = false;

// LuaAlloc that fails the first growing request after being armed.
void* OneFailureAlloc(void* userData, void* block, unsigned long oldSize, unsigned long newSize) {
    if (failNextGrowth && newSize > oldSize) {
        failNextGrowth = false;
        return nullptr;
    }
    return LuaScript::LuaAlloc(userData, block, oldSize, newSize);
}

int namesCalls = 0;
void TakeNames(std::vector<String> names) {
    Guard guard;
    lastStrings = names;
    ++namesCalls;
}

}  // namespace

TEST(LuaScript, AMemoryFailureInsideANativeBecomesAScriptError) {
    ErrorCapture errors;
    LuaScript::AllocationFunction previous = LuaScript::SetAllocationCallback(&OneFailureAlloc);
    LuaScript script;
    LuaScript::SetAllocationCallback(previous);
    script.AddNativeFunction("arm", +[]() { failNextGrowth = true; });
    script.AddNativeFunction("take", &TakeNames);
    namesCalls = 0;
    RunText(script, R"(
        local t = {"a", "b"}
        arm()
        ok, message = pcall(take, t)
        ok = tostring(ok)
    )");
    failNextGrowth = false;
    EXPECT_EQ(Global(script, "ok"), "false");
    EXPECT_EQ(Global(script, "message"), "not enough memory");
    EXPECT_TRUE(errors.Saw("not enough memory"));  // failed inside the native's protected read
    EXPECT_EQ(namesCalls, 0);                      // not called with half its arguments
    EXPECT_EQ(liveGuards, 0);
}

TEST(LuaScript, LuaAllocNeverShrinksBlocks) {
    char* block = static_cast<char*>(LuaScript::LuaAlloc(nullptr, nullptr, 0, 8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefg", 8);
    EXPECT_EQ(LuaScript::LuaAlloc(nullptr, block, 8, 4), block);
    char* grown = static_cast<char*>(LuaScript::LuaAlloc(nullptr, block, 8, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "abcdefg");
    EXPECT_EQ(LuaScript::LuaAlloc(nullptr, grown, 64, 0), nullptr);
}


// Out of memory before the interpreter exists: every call fails and leaves
// the caller's values alone.
TEST(LuaScript, AScriptWithoutAStateFailsItsCalls) {
    LuaScript::AllocationFunction previous =
        LuaScript::SetAllocationCallback(+[](void*, void*, unsigned long, unsigned long) -> void* { return nullptr; });
    LuaScript script;
    LuaScript::SetAllocationCallback(previous);
    ASSERT_EQ(script.GetState(), nullptr);
    int number = 5;
    EXPECT_FALSE(script.Call("add", &number, 2, 40));
    EXPECT_EQ(number, 5);
    EXPECT_FALSE(script.CallVoid("run", "text", std::vector<int>{1, 2}));

    EXPECT_FALSE(script.PreCallFunc("add"));
    EXPECT_EQ(script.PushParameter(1), 0);
    EXPECT_EQ(script.PushParameter(2.0f), 1);
    EXPECT_EQ(script.PushParameter(true), 2);
    script.PushParameter("text");
    script.PushParameter(std::vector<String>{String("a")});
    EXPECT_FALSE(script.CallFunc(true));
    String text("unchanged");
    EXPECT_FALSE(script.PopReturnValue(&number));
    EXPECT_FALSE(script.PopReturnValue(&text));
    std::vector<int> list{9};
    EXPECT_FALSE(script.PopReturnValue(&list));
    script.PostCallFunc();
    EXPECT_EQ(number, 5);
    EXPECT_STREQ(text.c_str(), "unchanged");
    EXPECT_EQ(list, std::vector<int>{9});
}
namespace {
LuaScript* nestedScript = nullptr;
int Inner(int v) {
    int result = 0;
    nestedScript->Call("double", &result, v);
    return result + 1;
}
}  // namespace

TEST(LuaScript, NativesMayCallBackIntoTheirScript) {
    LuaScript script;
    nestedScript = &script;
    script.AddNativeFunction("inner", &Inner);
    RunText(script, "function double(v) return v * 2 end\nfunction outer(v) return inner(v) + 100 end");
    int result = 0;
    EXPECT_TRUE(script.Call("outer", &result, 4));
    EXPECT_EQ(result, 109);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    nestedScript = nullptr;
}

// A call finds the function its name holds at the time of the call, however
// often the name was called before: redefined, removed, replaced by
// __index, among many names, from inside a native, with the registry's
// entries overwritten by the script.
namespace {
LuaScript* luaCacheNestedScript = nullptr;
int LuaCacheCallAgain(int v) {
    int result = 0;
    luaCacheNestedScript->Call("inner", &result, v);
    return result;
}
}  // namespace

TEST(LuaScript, RepeatedCallsSeeTheCurrentGlobal) {
    ErrorCapture errors;
    LuaScript script;
    RunText(script, "function f() return 1 end");
    int result = 0;
    EXPECT_TRUE(script.Call("f", &result));
    EXPECT_EQ(result, 1);
    RunText(script, "function f() return 2 end");
    EXPECT_TRUE(script.Call("f", &result));
    EXPECT_EQ(result, 2);

    // Removed, then given back by __index only.
    RunText(script, "f = nil");
    EXPECT_FALSE(script.Call("f", &result));
    ASSERT_EQ(script_test::Errors().size(), 1u);
    EXPECT_NE(script_test::Errors()[0].find("attempt to call a nil value"), std::string::npos);
    script_test::Errors().clear();
    RunText(script, "setmetatable(_G, {__index = function(t, k) return function() return 3 end end})");
    EXPECT_TRUE(script.Call("f", &result));
    EXPECT_EQ(result, 3);
    RunText(script, "setmetatable(_G, nil)");

    // More names than the cache has spots, each called twice in turn.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "function n" + std::to_string(i) + "() return " + std::to_string(i) + " end\n";
    RunText(script, text.c_str());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            const std::string name = "n" + std::to_string(i);
            EXPECT_TRUE(script.Call(name.c_str(), &result));
            EXPECT_EQ(result, i) << name;
        }
    }
    // Names that share a prefix or differ in length only.
    RunText(script, "function g() return 10 end function gg() return 20 end");
    EXPECT_TRUE(script.Call("g", &result));
    EXPECT_TRUE(script.Call("gg", &result));
    EXPECT_EQ(result, 20);
    EXPECT_TRUE(script.Call("g", &result));
    EXPECT_EQ(result, 10);

    // Every registry entry overwritten with a number: the calls still find
    // their functions (and nothing is converted in place).
    RunText(script, "local r = debug.getregistry() for k, v in pairs(r) do if type(v) == 'string' then r[k] = 5 end end");
    EXPECT_TRUE(script.Call("g", &result));
    EXPECT_EQ(result, 10);
    EXPECT_TRUE(script.Call("n7", &result));
    EXPECT_EQ(result, 7);

    // From inside a native of the same script, with the outer call open.
    RunText(script, "function inner(v) return v + 100 end function outer(v) return again(v) + 1 end");
    luaCacheNestedScript = &script;
    script.AddNativeFunction("again", &LuaCacheCallAgain);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(script.Call("outer", &result, i));
        EXPECT_EQ(result, i + 101);
        EXPECT_TRUE(script.Call("inner", &result, i));
        EXPECT_EQ(result, i + 100);
    }
    luaCacheNestedScript = nullptr;
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    EXPECT_TRUE(script_test::Errors().empty());
}

// A number a script returns where an int is asked for: truncated toward zero,
// NaN as 0, beyond the int range its nearest end (never undefined); natives'
// int arguments and int tables read the same way.
TEST(LuaScript, NumbersBecomeIntsWithinTheIntRange) {
    LuaScript script;
    const struct {
        const char* expression;
        int expected;
    } cases[] = {
        {"2.9", 2},          {"-2.9", -2},          {"'12'", 12},
        {"2147483647", 2147483647},                 {"2147483648", 2147483647},
        {"1e300", 2147483647},                      {"-2147483648", -2147483647 - 1},
        {"-1e300", -2147483647 - 1},                {"0/0", 0},
        {"1/0", 2147483647}, {"-1/0", -2147483647 - 1}, {"'x'", 0},
    };
    for (const auto& c : cases) {
        RunText(script, ("function value() return " + std::string(c.expression) + " end").c_str());
        int result = 12345;
        ASSERT_TRUE(script.Call("value", &result)) << c.expression;
        EXPECT_EQ(result, c.expected) << c.expression;
    }
    script.AddNativeFunction("take", +[](int v) { lastInt = v; });
    RunText(script, "take(0/0)");
    EXPECT_EQ(lastInt, 0);
    RunText(script, "take(-1e300)");
    EXPECT_EQ(lastInt, -2147483647 - 1);
    std::vector<int> ints;
    RunText(script, "function ints() return {1/0, 0/0, -7.5} end");
    ASSERT_TRUE(script.Call("ints", &ints));
    EXPECT_EQ(ints, (std::vector<int>{2147483647, 0, -7}));
}

// The stack grows for every parameter pushed, whether the function was found
// by the cached lookup or the protected one: a call with more values than a
// fresh state's stack holds gets them all.
TEST(LuaScript, ManyParametersFindRoomOnTheStack) {
    ErrorCapture errors;
    LuaScript script;
    RunText(script, "function count(...) local n = 0\n"
                    "  for i = 1, select('#', ...) do n = n + (select(i, ...) and 1 or 0) end\n"
                    "  return n end");
    int result = 0;
    ASSERT_TRUE(script.Call("count", &result));  // the name is cached from here on
    EXPECT_EQ(result, 0);
    // Numbers and booleans first (nothing else grows the stack for them),
    // then with texts and tables among them.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(script.PreCallFunc("count"));
        for (int i = 0; i < 100; ++i) {
            switch (round == 0 ? i % 3 : i % 5) {
                case 0: script.PushParameter(i); break;
                case 1: script.PushParameter(float(i)); break;
                case 2: script.PushParameter(true); break;
                case 3: script.PushParameter("text"); break;
                default: script.PushParameter(std::vector<int>{i}); break;
            }
        }
        ASSERT_TRUE(script.CallFunc(true));
        EXPECT_TRUE(script.PopReturnValue(&result));
        script.PostCallFunc();
        EXPECT_EQ(result, 100);
    }
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    EXPECT_TRUE(script_test::Errors().empty());
}

// A script whose globals raise on unknown names: asking whether it defines a
// function answers no, quietly, and the program goes on.
TEST(LuaScript, HasFunctionSurvivesAStrictScript) {
    ErrorCapture errors;
    LuaScript script;
    RunText(script, "function known() return 1 end\n"
                    "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})");
    EXPECT_TRUE(script.HasFunction("known"));
    EXPECT_FALSE(script.HasFunction("unknown"));
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    EXPECT_TRUE(script_test::Errors().empty());
}

// An error outside any protected call reaches the panic handler, which
// reports it, and the program ends.
TEST(LuaScriptDeathTest, AnErrorOutsideAnyProtectedCallEndsTheProgramThroughThePanic) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptManager::Instance()->SetErrorHandler(
                ScriptManager::ErrorHandler(+[](const char* message) { std::fprintf(stderr, "%s\n", message); }));
            LuaScript script;
            lua_State* L = script.GetState();
            lua_pushnil(L);
            lua_call(L, 0, 0);  // unprotected: calling nil raises
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Script -: attempt to call a nil value");
}
