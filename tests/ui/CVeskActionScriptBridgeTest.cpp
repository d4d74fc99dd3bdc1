// Movie events and variables reaching the script through a panel's bridge.
#include "ui/CVeskActionScriptBridge.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "ui/UiHooks.h"

namespace {

// Receives a variable's value from the bridge. It starts as "untouched", so a test can tell a text
// set to empty from one that was never set.
class BridgeText : public vesk::BasicStringInterface<char16_t> {
public:
    BridgeText& operator=(const char16_t* text) override {
        // Constructing a u16string from null is undefined, so null is stored as an empty text.
        value = text != nullptr ? text : u"";
        return *this;
    }
    const char16_t* CStr() const override { return value.c_str(); }
    std::u16string value = u"untouched";
};

// save writes down the type and value of each argument it receives, so a test can check how texts
// were typed. select('#') counts nil arguments too. getVariable covers three outcomes: a value,
// nil for "nothing" and a raised error for "broken".
const char* kBridgeScript =
    "seen = ''\n"
    "function describe(...)\n"
    "  local out = ''\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    out = out .. type(v) .. ':' .. tostring(v) .. ' '\n"
    "  end\n"
    "  return out\n"
    "end\n"
    "function save(...) seen = describe(...) end\n"
    "function getVariable(name)\n"
    "  if name == 'nothing' then return nil end\n"
    "  if name == 'broken' then error('no such variable') end\n"
    "  return 'value of ' .. name\n"
    "end\n"
    "function setVariable(name, value) seen = name .. '=' .. value return 0 end\n";

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(script.Load(reinterpret_cast<const unsigned char*>(kBridgeScript),
                                unsigned(std::strlen(kBridgeScript))));
    }
    std::string Seen() {
        // The state is read under the script call lock, which is held until the text has been
        // copied and the stack restored.
        ScriptCallLock lock;
        lua_getglobal(script.GetState(), "seen");
        std::string text = lua_tostring(script.GetState(), -1);
        lua_pop(script.GetState(), 1);
        return text;
    }
    // Declared before the bridge, which holds a pointer to it: members are destroyed in reverse
    // order, so the script outlives the bridge.
    LuaScript script;
    CVesk::CVeskActionScriptBridge bridge{7, &script};
    vesk::ActionScriptBridge::EventInfo info;
};

// The first text names the function and is not passed on; the panel's id, 7, takes its place as
// the first argument. Five texts therefore give five values, and the empty one arrives as the
// number 0.
TEST_F(BridgeTest, EventArgumentsAreTypedFromTheirText) {
    const char16_t* argv[] = {u"save", u"3", u"0.5", u"abc", u""};
    EXPECT_EQ(0, int(bridge.ReceiveEvent(nullptr, 5, argv, info)));
    EXPECT_EQ("number:7 number:3 number:0.5 string:abc number:0 ", Seen());
}

// Digits alone make an int, digits with a dot make a float, and any other character makes a
// string, even the minus in "-1" or the e in "1e5". An empty text is the int 0, and "1.2.3" is
// read up to its second dot, as 1.2.
TEST_F(BridgeTest, TypingTable) {
    struct Case {
        const char* text;
        int type;
        double number;
        const char* string;
    };
    const Case cases[] = {
        {"3", ScriptParameter::TYPE_INT, 3, nullptr},
        {"", ScriptParameter::TYPE_INT, 0, nullptr},
        {"0.5", ScriptParameter::TYPE_FLOAT, 0.5, nullptr},
        {"1.2.3", ScriptParameter::TYPE_FLOAT, 1.2f, nullptr},
        {"-1", ScriptParameter::TYPE_STRING, 0, "-1"},
        {"1e5", ScriptParameter::TYPE_STRING, 0, "1e5"},
        {"abc", ScriptParameter::TYPE_STRING, 0, "abc"},
        // Past the int's range: the top, not atoi's undefined wrap.
        {"99999999999999999999", ScriptParameter::TYPE_INT, 2147483647, nullptr},
        {"2147483648", ScriptParameter::TYPE_INT, 2147483647, nullptr},
        {"2147483647", ScriptParameter::TYPE_INT, 2147483647, nullptr},
    };
    for (const Case& c : cases) {
        String text(c.text);
        ScriptParameter parameter;
        CVesk::CVeskActionScriptBridge::TypeArgument(text, parameter);
        // Asserted and not just expected, because the type decides which member of the value is
        // read below.
        ASSERT_EQ(c.type, parameter.type) << c.text;
        if (c.type == ScriptParameter::TYPE_INT) {
            EXPECT_EQ(int(c.number), parameter.value.i) << c.text;
        }
        if (c.type == ScriptParameter::TYPE_FLOAT) {
            // The table holds doubles, so the expected number is narrowed to float first; 0.5 and
            // 1.2f then compare exactly.
            EXPECT_EQ(float(c.number), parameter.value.f) << c.text;
        }
        if (c.type == ScriptParameter::TYPE_STRING) {
            EXPECT_STREQ(c.string, parameter.value.text) << c.text;
        }
    }
}

// The name and at least one argument are required: a count of 1 or 0 returns -1 without calling
// the script, so seen stays empty. With a count of 0 the array may be null.
TEST_F(BridgeTest, AnEventNeedsANameAndAnArgument) {
    const char16_t* argv[] = {u"save"};
    EXPECT_EQ(-1, int(bridge.ReceiveEvent(nullptr, 1, argv, info)));
    EXPECT_EQ(-1, int(bridge.ReceiveEvent(nullptr, 0, nullptr, info)));
    EXPECT_EQ("", Seen());
    // A function the script lacks: quiet, still 0.
    const char16_t* missing[] = {u"nowhere", u"1"};
    EXPECT_EQ(0, int(bridge.ReceiveEvent(nullptr, 2, missing, info)));
}

TEST_F(BridgeTest, VariableReads) {
    struct Case {
        const char16_t* name;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"currentWorkout", u"value of currentWorkout"},
        {u"nothing", u""},  // nil
        {u"broken", u""},   // the call failed: no error text as a value
    };
    for (const Case& c : cases) {
        BridgeText out;
        const char16_t* argv[] = {c.name};
        // The call returns 0 even when the script gives nil or raises an error; both cases show
        // only as an empty value.
        EXPECT_EQ(0, int(bridge.GetVariable(nullptr, 1, argv, out)));
        EXPECT_EQ(c.expected, out.value);
    }
    BridgeText untouched;
    // Without a name the call fails before it writes to the output, which keeps its starting text.
    EXPECT_EQ(-1, int(bridge.GetVariable(nullptr, 0, nullptr, untouched)));
    EXPECT_EQ(u"untouched", untouched.value);
}

TEST_F(BridgeTest, VariableWritesCallTheScriptAndPrintANarrowLine) {
    const char16_t* argv[] = {u"currentWorkout"};
    // SetVariable prints to standard output, so the capture has to be running before the call. The
    // expected line includes the space before its line break.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, int(bridge.SetVariable(nullptr, 1, argv, u"demo_workout", info)));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("CVeskActionScriptBridge::SetVariable called with first parameter \"currentWorkout\". \n", out);
    EXPECT_EQ("currentWorkout=demo_workout", Seen());
    EXPECT_EQ(-1, int(bridge.SetVariable(nullptr, 0, nullptr, u"x", info)));
}

TEST_F(BridgeTest, TraceLines) {
    // Static because the hook captures nothing, and cleared so that a repeated run starts empty.
    static std::vector<std::string> lines;
    lines.clear();
    UiHooks::traceLine = [](const std::string& line) { lines.push_back(line); };
    // Reports the trace as open, so that the bridge has somewhere to send its lines.
    UiHooks::traceOpen = [] { return true; };
    const char16_t* event[] = {u"save", u"options", u"3", u"0.5"};
    bridge.ReceiveEvent(nullptr, 4, event, info);
    const char16_t* name[] = {u"currentWorkout"};
    BridgeText out;
    bridge.GetVariable(nullptr, 1, name, out);
    // Keeps the line SetVariable prints out of the test's own output; its text is checked in
    // another test.
    testing::internal::CaptureStdout();
    bridge.SetVariable(nullptr, 1, name, u"x", info);
    testing::internal::GetCapturedStdout();
    // The hooks are shared by the whole program, so they are taken out before later tests use a
    // bridge.
    UiHooks::traceLine = nullptr;
    UiHooks::traceOpen = nullptr;
    // Event arguments are shown as typed: the string in quotes, the numbers 3 and 0.5 without. The
    // function name is not quoted either.
    EXPECT_EQ((std::vector<std::string>{"bridge 7 send save \"options\" 3 0.5",
                                        "bridge 7 get \"currentWorkout\" -> \"value of currentWorkout\"",
                                        "bridge 7 set \"currentWorkout\" \"x\""}),
              lines);
}

}  // namespace

namespace {

// A movie's "Send" carries up to 64 texts (digits become int parameters): on
// a fresh script they are more than its stack holds before it grows.
TEST_F(BridgeTest, SixtyFourTextsReachTheScript) {
    // The first entry is replaced by the function name, leaving 63 arguments. With the panel's id
    // in front, the script receives 64 values.
    std::vector<const char16_t*> argv(64, u"5");
    argv[0] = u"save";
    EXPECT_EQ(0, int(bridge.ReceiveEvent(nullptr, 64, argv.data(), info)));
    std::string expected = "number:7 ";
    for (int i = 1; i < 64; ++i) expected += "number:5 ";
    EXPECT_EQ(expected, Seen());
}

// A script whose globals raise on unknown names: an event naming a function
// it does not define is skipped, as for any other script.
TEST_F(BridgeTest, AStrictScriptSkipsAnEventItHasNoFunctionFor) {
    // Reading a missing global raises an error under this metatable, so even looking up an unknown
    // function could fail.
    const char* strict = "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})";
    // Loaded on top of the fixture's script in the same state, so save and seen are still defined.
    ASSERT_TRUE(script.Load(reinterpret_cast<const unsigned char*>(strict), unsigned(std::strlen(strict))));
    const char16_t* missing[] = {u"nowhere", u"1"};
    EXPECT_EQ(0, int(bridge.ReceiveEvent(nullptr, 2, missing, info)));
    // An event with a known function must still work afterwards, which shows that the skipped one
    // left the state usable.
    const char16_t* known[] = {u"save", u"2"};
    EXPECT_EQ(0, int(bridge.ReceiveEvent(nullptr, 2, known, info)));
    EXPECT_EQ("number:7 number:2 ", Seen());
}

}  // namespace
