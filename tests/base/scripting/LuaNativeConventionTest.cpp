// How a native sees Lua's values and what Lua gets back: each argument type's
// conversion of the values a script may pass, list arguments and results, and
// the one value every native hands back (nil from a native without a result).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptTestSupport.h"

extern "C" {
#include <lua.h>
}

using script_test::ErrorCapture;

namespace {

int ConvInt(int v) { return v; }
float ConvFloat(float v) { return v; }
bool ConvBool(bool v) { return v; }
String ConvText(const char* v) { return String(v != nullptr ? v : "<null>"); }
int ConvCountTexts(std::vector<String> v) { return int(v.size()); }
// Each element as its text, "<null>" for a null one.
String ConvJoinRawTexts(std::vector<const char*> v) {
    String joined;
    for (const char* t : v) joined = joined + String(t != nullptr ? t : "<null>") + ";";
    return joined;
}
int ConvCountInts(std::vector<int> v) { return int(v.size()); }
String ConvJoinTexts(int, std::vector<String> v) {
    String joined;
    for (const String& s : v) joined = joined + s + ";";
    return joined;
}
std::vector<String> ConvThreeTexts() { return {String("a"), String("b"), String("c")}; }
std::vector<int> ConvFourZeros() { return {0, 0, 0, 0}; }
int convVoidCalls = 0;
void ConvVoid(int) { ++convVoidCalls; }
void ConvVoidNoArguments() { ++convVoidCalls; }
const char* ConvNullText() { return nullptr; }

class LuaNativeConvention : public ::testing::Test {
protected:
    void SetUp() override {
        script.AddNativeFunction("Int", &ConvInt);
        script.AddNativeFunction("Float", &ConvFloat);
        script.AddNativeFunction("Bool", &ConvBool);
        script.AddNativeFunction("Text", &ConvText);
        script.AddNativeFunction("CountTexts", &ConvCountTexts);
        script.AddNativeFunction("JoinRawTexts", &ConvJoinRawTexts);
        script.AddNativeFunction("CountInts", &ConvCountInts);
        script.AddNativeFunction("JoinTexts", &ConvJoinTexts);
        script.AddNativeFunction("ThreeTexts", &ConvThreeTexts);
        script.AddNativeFunction("FourZeros", &ConvFourZeros);
        script.AddNativeFunction("Void", &ConvVoid);
        script.AddNativeFunction("VoidNoArguments", &ConvVoidNoArguments);
        script.AddNativeFunction("NullText", &ConvNullText);
    }
    // Runs "result = EXPR" and describes the value as "type:value".
    std::string Eval(const std::string& expression) {
        const std::string text = "result = " + expression;
        script.Load(reinterpret_cast<const unsigned char*>(text.c_str()), unsigned(text.size()));
        lua_State* L = script.GetState();
        lua_getglobal(L, "result");
        std::string described = lua_typename(L, lua_type(L, -1));
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
            described += std::string(":") + lua_tostring(L, -1);
        } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
            described += lua_toboolean(L, -1) ? ":true" : ":false";
        }
        lua_pop(L, 1);
        return described;
    }

    ErrorCapture errors;
    LuaScript script;
};

TEST_F(LuaNativeConvention, ArgumentsConvertByTheNativesTypes) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Int(\"12\")", "number:12"},       // numeric text
        {"Int(12.9)", "number:12"},         // truncated
        {"Int({})", "number:0"},            // no number
        {"Int(\"x\")", "number:0"},
        {"Int()", "number:0"},              // missing
        {"Float(nil)", "number:0"},
        {"Float(\"2.5\")", "number:2.5"},
        {"Float(true)", "number:0"},
        {"Bool(0)", "boolean:true"},        // only nil and false are false
        {"Bool(\"\")", "boolean:true"},
        {"Bool(nil)", "boolean:false"},
        {"Bool(false)", "boolean:false"},
        {"Bool()", "boolean:false"},
        {"Text(5)", "string:5"},            // a number as its text
        {"Text(2.5)", "string:2.5"},
        {"Text(\"abc\")", "string:abc"},
        {"Text(\"\")", "string:"},          // the empty text is a text
        {"Text(nil)", "string:<null>"},     // no text: null
        {"Text({})", "string:<null>"},
        {"Text(true)", "string:<null>"},
        {"Text()", "string:<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_TRUE(script_test::Errors().empty());
}

TEST_F(LuaNativeConvention, ListArguments) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"CountTexts({\"a\", \"b\", \"c\"})", "number:3"},
        {"CountTexts({})", "number:0"},
        {"CountTexts(\"text\")", "number:0"},      // a text is no list
        {"CountTexts(7)", "number:0"},
        {"CountTexts()", "number:0"},
        {"CountTexts({\"a\"}, nil, nil)", "number:1"},  // trailing nils dropped first
        {"CountInts({1, 2})", "number:2"},
        {"CountInts(\"1\")", "number:0"},
        {"JoinTexts(1, {\"x\", 2})", "string:x;2;"},    // numbers as texts
        {"JoinTexts(1)", "string:"},
        {"JoinTexts(1, {\"x\", {}, true})", "string:x;;;"},  // no text: an empty String
        {"JoinRawTexts({\"x\", 2, {}, false})", "string:x;2;<null>;<null>;"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_TRUE(script_test::Errors().empty());
}

TEST_F(LuaNativeConvention, ListResultsAreTablesWithKeysOneToN) {
    EXPECT_EQ("string:1=a,2=b,3=c,", Eval(R"((function()
        local t = ThreeTexts()
        local keys = {}
        for k in pairs(t) do keys[#keys + 1] = k end
        table.sort(keys)
        local out = ""
        for _, k in ipairs(keys) do out = out .. k .. "=" .. t[k] .. "," end
        return out
    end)())"));
    EXPECT_EQ("string:0,0,0,0", Eval("table.concat(FourZeros(), \",\")"));
    EXPECT_EQ("number:4", Eval("#FourZeros()"));
}

TEST_F(LuaNativeConvention, ANativeWithoutResultGivesNil) {
    convVoidCalls = 0;
    // The argument on top of the stack must not come back as the result.
    EXPECT_EQ("nil", Eval("Void(7)"));
    EXPECT_EQ("nil", Eval("VoidNoArguments()"));
    // Nor a value from below the call.
    EXPECT_EQ("string:x,nil", Eval("(function() local a = \"x\"; local r = VoidNoArguments(); "
                                   "return a .. \",\" .. tostring(r) end)()"));
    EXPECT_EQ("boolean:true", Eval("select(\"#\", Void(1)) == 1"));
    EXPECT_EQ(4, convVoidCalls);
    EXPECT_EQ("nil", Eval("NullText()"));  // a null text is nil
    EXPECT_TRUE(script_test::Errors().empty());
}

}  // namespace
