// The VM on hand-made and compiled blocks: results pinned by hand, hostile
// blocks end without reading past them, and a fixed-seed mutation run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/script/ActionVM.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swf::script::ActionVM;
using Bytes = std::vector<uint8_t>;

struct Vm {
    swf::RecordingHost host;
    ActionVM vm{&host};
    std::vector<std::string> traces;
    Vm() {
        vm.SetTraceSink([](void* user, const char* text) { static_cast<Vm*>(user)->traces.push_back(text); },
                        this);
    }
    // Runs the block from a copy of exactly its size, so ASan sees any read past it.
    ActionVM::Result Run(const Bytes& block) {
        std::vector<uint8_t> copy(block);
        vm.BeginStep();
        return vm.Run(copy.empty() ? nullptr : copy.data(), copy.size());
    }
    std::string Var(const char* name) {
        const swf::script::ScriptValue* v = vm.Variable(name);
        return v == nullptr ? "<none>" : std::string(v->ToString().c_str());
    }
};

Bytes Compile(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << source << ": " << message;
    return block;
}

TEST(ActionVMTest, HandMadeBlocksGiveTheirResults) {
    struct Case {
        const char* what;
        Bytes block;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        // trace(1.5): a type-6 double, high word first.
        {"double", {0x96, 9, 0, 6, 0x00, 0x00, 0xF8, 0x3F, 0, 0, 0, 0, 0x26, 0x00}, {"1.5"}},
        // 7 - 2 with integers: the second popped minus the first.
        {"subtract", {0x96, 10, 0, 7, 7, 0, 0, 0, 7, 2, 0, 0, 0, 0x0B, 0x26, 0}, {"5"}},
        // float 0.5 (3F000000) / integer 0 -> Infinity.
        {"divide", {0x96, 10, 0, 1, 0, 0, 0, 0x3F, 7, 0, 0, 0, 0, 0x0D, 0x26, 0}, {"Infinity"}},
        // "1" + 2 concatenates; 1 + true adds.
        {"add", {0x96, 8, 0, 0, '1', 0, 7, 2, 0, 0, 0, 0x47, 0x26, 0x96, 7, 0, 7, 1, 0, 0, 0, 5, 1, 0x47, 0x26, 0},
         {"12", "2"}},
        // pool ["a", "b"]: push c1 c0, swap, trace twice -> "b" then "a" ... top after swap is c1.
        {"pool and swap", {0x88, 6, 0, 2, 0, 'a', 0, 'b', 0, 0x96, 4, 0, 8, 1, 8, 0, 0x4D, 0x26, 0x26, 0}, {"b", "a"}},
        // NaN < 1 and 1 > NaN are both false; null == undefined; null === undefined is not.
        {"relations", {0x96, 3, 0, 0, 'x', 0, 0x4A, 0x96, 5, 0, 7, 1, 0, 0, 0, 0x48, 0x26,
                       0x96, 5, 0, 7, 1, 0, 0, 0, 0x96, 3, 0, 0, 'x', 0, 0x4A, 0x67, 0x26, 0},
         {"false", "false"}},
        {"equality", {0x96, 2, 0, 2, 3, 0x49, 0x26, 0x96, 2, 0, 2, 3, 0x66, 0x26, 0}, {"true", "false"}},
        // Register 3 keeps the top; push r3 after popping it.
        {"register", {0x96, 5, 0, 7, 9, 0, 0, 0, 0x87, 1, 0, 3, 0x17, 0x96, 2, 0, 4, 3, 0x26, 0}, {"9"}},
        // Underflow reads undefined.
        {"underflow", {0x0C, 0x26, 0x44, 0x26, 0}, {"NaN", "undefined"}},
        // Jump over a trace, If (true) over another; the last trace prints the first push.
        {"jump", {0x96, 2, 0, 5, 1, 0x99, 2, 0, 1, 0, 0x26, 0x96, 2, 0, 5, 1, 0x9D, 2, 0, 1, 0, 0x26, 0x26, 0},
         {"true"}},
        // If (false) falls through and pops its condition.
        {"if false", {0x96, 4, 0, 5, 7, 5, 0, 0x9D, 2, 0, 1, 0, 0x26, 0}, {"true"}},
        {"typeof", {0x96, 1, 0, 2, 0x44, 0x26, 0x96, 2, 0, 5, 0, 0x44, 0x26, 0}, {"object", "boolean"}},
    };
    for (const Case& c : cases) {
        Vm t;
        EXPECT_EQ(t.Run(c.block), ActionVM::Result::Done) << c.what;
        EXPECT_EQ(t.traces, c.traces) << c.what;
    }
}

// Each row on the stack [7, 2] (2 on top), then three traces show the top
// three values. Every row of Actions.def has a case or ends the block.
struct RowCase {
    uint8_t code;
    Bytes operands;  // the record after the code byte
    std::vector<std::string> top;
};
const RowCase kRows[] = {
    {0x00, {}, {}},
    {0x96, {2, 0, 5, 0}, {"false", "2", "7"}},
    {0x17, {}, {"7", "undefined", "undefined"}},
    {0x4C, {}, {"2", "2", "7"}},
    {0x4D, {}, {"7", "2", "undefined"}},
    {0x88, {4, 0, 1, 0, 'p', 0}, {"2", "7", "undefined"}},
    {0x87, {1, 0, 0}, {"2", "7", "undefined"}},
    {0x1C, {}, {"undefined", "7", "undefined"}},
    {0x1D, {}, {"undefined", "undefined", "undefined"}},
    {0x3C, {}, {"undefined", "undefined", "undefined"}},
    {0x47, {}, {"9", "undefined", "undefined"}},
    {0x0B, {}, {"5", "undefined", "undefined"}},
    {0x0C, {}, {"14", "undefined", "undefined"}},
    {0x0D, {}, {"3.5", "undefined", "undefined"}},
    {0x3F, {}, {"1", "undefined", "undefined"}},
    {0x50, {}, {"3", "7", "undefined"}},
    {0x51, {}, {"1", "7", "undefined"}},
    {0x49, {}, {"false", "undefined", "undefined"}},
    {0x66, {}, {"false", "undefined", "undefined"}},
    {0x48, {}, {"false", "undefined", "undefined"}},
    {0x67, {}, {"true", "undefined", "undefined"}},
    {0x12, {}, {"false", "7", "undefined"}},
    {0x44, {}, {"number", "7", "undefined"}},
    {0x4A, {}, {"2", "7", "undefined"}},
    {0x4B, {}, {"2", "7", "undefined"}},
    {0x99, {2, 0, 0, 0}, {"2", "7", "undefined"}},
    {0x9D, {2, 0, 0, 0}, {"7", "undefined", "undefined"}},
    {0x26, {}, {"2", "7", "undefined", "undefined"}},
    // Timeline rows act on the VM's own timeline, which has no frames: no stack change.
    {0x04, {}, {"2", "7", "undefined"}},
    {0x05, {}, {"2", "7", "undefined"}},
    {0x06, {}, {"2", "7", "undefined"}},
    {0x07, {}, {"2", "7", "undefined"}},
    {0x81, {2, 0, 0, 0}, {"2", "7", "undefined"}},
    {0x8C, {2, 0, 'a', 0}, {"2", "7", "undefined"}},
    {0x9F, {1, 0, 0}, {"7", "undefined", "undefined"}},
    // Members of a number: nothing to read or write.
    {0x4E, {}, {"undefined", "undefined", "undefined"}},
    {0x4F, {}, {"undefined", "undefined", "undefined"}},
    {0x22, {}, {"undefined", "undefined", "undefined"}},
    {0x23, {}, {"undefined", "undefined", "undefined"}},
    // An anonymous function with an empty body is pushed.
    {0x9B, {5, 0, 0, 0, 0, 0, 0}, {"[type Function]", "2", "7"}},
    // Name "2", count 7 with nothing left to pop: no such function, undefined pushed.
    {0x3D, {}, {"undefined", "undefined", "undefined"}},
    {0x52, {}, {"undefined", "undefined", "undefined"}},
    {0x40, {}, {"undefined", "undefined", "undefined"}},
    {0x53, {}, {"undefined", "undefined", "undefined"}},
    // Return outside a function ends the block: the traces never run.
    {0x3E, {}, {}},
    // Count 2 with one value left: an object of no pairs, an array of the one value.
    {0x43, {}, {"[object Object]", "7", "undefined"}},
    {0x42, {}, {"7", "undefined", "undefined"}},
    {0x83, {4, 0, 'u', 0, 't', 0}, {"2", "7", "undefined"}},
    {0x9A, {1, 0, 0}, {"undefined", "undefined", "undefined"}},
    // Count 2: command "7" and one argument; without a player every command answers -1.
    {0x2D, {}, {"-1", "undefined", "undefined"}},
};

TEST(ActionVMTest, EveryRowMovesTheStackAsItsCase) {
    const uint8_t codes[] = {
#define SWF_ACTION(code, name, operands, pops, pushes) code,
#include "platform/swf/script/Actions.def"
#undef SWF_ACTION
    };
    for (const uint8_t code : codes) {
        const RowCase* row = nullptr;
        for (const RowCase& r : kRows) {
            row = r.code == code ? &r : row;
        }
        Bytes block{0x96, 10, 0, 7, 7, 0, 0, 0, 7, 2, 0, 0, 0, code};
        Vm t;
        if (row == nullptr) {
            ADD_FAILURE() << "no case for action " << int(code);
            continue;
        }
        block.insert(block.end(), row->operands.begin(), row->operands.end());
        block.insert(block.end(), {0x26, 0x26, 0x26, 0});
        EXPECT_EQ(t.Run(block), ActionVM::Result::Done) << int(code);
        EXPECT_EQ(t.traces, row->top) << int(code);
    }
}

TEST(ActionVMTest, CompiledSnippetsGivePinnedResults) {
    struct Case {
        std::string source;
        std::vector<std::string> traces;
    };
    // fscommand2 with 70 arguments: every one goes off the stack, so "x" is
    // what the answer (-1 without a player) is added to.
    std::string manyArguments = "trace(\"x\" + fscommand2(\"c\"";
    for (int i = 1; i <= 70; ++i) manyArguments += ", " + std::to_string(i);
    manyArguments += ")); trace(\"after\");";
    const Case cases[] = {
        {manyArguments, {"x-1", "after"}},
        {"trace(1.5);", {"1.5"}},
        {"var a = 7; var b = 3; trace(a % b); trace(a / b * b); trace(a - b * 2);", {"1", "7", "1"}},
        {"var s = 0; var i = 0; while (i < 10) { s = s + i; i = i + 1; } trace(s);", {"45"}},
        {"var s = \"\"; for (var i = 0; i < 3; i++) { s = s + i; } trace(s);", {"012"}},
        {"var x = 5; if (x <= 5) { trace(\"le\"); } else { trace(\"gt\"); } if (x > 5) trace(\"no\");", {"le"}},
        {"trace(0.1 + 0.2); trace(1 / 3); trace(1e21); trace(-0);", {"0.3", "0.333333333333333", "1e+21", "0"}},
        {"trace(\"5\" == 5); trace(\"5\" === 5); trace(null == undefined); trace(!0);", {"true", "false", "true", "true"}},
        {"var u; trace(u); trace(typeof u); trace(missing);", {"undefined", "undefined", "undefined"}},
    };
    for (const Case& c : cases) {
        Vm t;
        EXPECT_EQ(t.Run(Compile(c.source)), ActionVM::Result::Done) << c.source;
        EXPECT_EQ(t.traces, c.traces) << c.source;
    }
}

// A method named like a global action ("this.stop()") is called by name:
// its name goes into the constant pool like any other member's.
TEST(ActionVMTest, AMethodNamedLikeAGlobalActionIsCalledByName) {
    const Bytes block = Compile("this.stop(); var s = \"a\"; s.trace(1); trace(2);");
    const std::string text(block.begin(), block.end());
    for (const char* name : {"this", "stop", "s", "a", "trace"}) {
        EXPECT_NE(text.find(std::string(name) + '\0'), std::string::npos) << name;
    }
    Vm t;
    t.Run(block);
    EXPECT_EQ(t.traces, std::vector<std::string>{"2"});
}

// Without a port the capabilities hold the core's own record; the port
// replaces its version with the middleware's (SwfHooksTest).
TEST(ActionVMTest, CapabilitiesStartFromTheCoresOwnRecord) {
    Vm t;
    EXPECT_EQ(t.Run(Compile("trace(System.capabilities.version);")), ActionVM::Result::Done);
    EXPECT_EQ(t.traces, std::vector<std::string>{"VESK 9,1,116,0"});
}

TEST(ActionVMTest, VariablesAreCaseSensitiveAndKeptAcrossBlocks) {
    Vm t;
    EXPECT_EQ(t.Run(Compile("var score = 3; Score = \"x\";")), ActionVM::Result::Done);
    EXPECT_EQ(t.Run(Compile("score = score + 1; trace(score); trace(Score);")), ActionVM::Result::Done);
    EXPECT_EQ(t.traces, (std::vector<std::string>{"4", "x"}));
    EXPECT_EQ(t.Var("score"), "4");
}

TEST(ActionVMTest, BadBlocksEndWithAStatus) {
    struct Case {
        const char* what;
        Bytes block;
        ActionVM::Result result;
        std::vector<std::string> traces;  // what ran before the bad record
    };
    const Case cases[] = {
        {"record length past the end", {0x96, 2, 0, 5, 1, 0x26, 0x96, 9, 0, 6, 0}, ActionVM::Result::BadRecord, {"true"}},
        {"length cut short", {0x96, 1}, ActionVM::Result::BadRecord, {}},
        {"double cut short", {0x96, 5, 0, 6, 0, 0, 0, 0, 0x26}, ActionVM::Result::BadRecord, {}},
        {"string without NUL", {0x96, 3, 0, 0, 'a', 'b'}, ActionVM::Result::BadRecord, {}},
        {"unknown push type", {0x96, 1, 0, 10}, ActionVM::Result::BadRecord, {}},
        {"constant with no pool", {0x96, 2, 0, 8, 0}, ActionVM::Result::BadRecord, {}},
        {"constant past the pool", {0x88, 4, 0, 1, 0, 'a', 0, 0x96, 3, 0, 9, 1, 0}, ActionVM::Result::BadRecord, {}},
        {"pool count past its record", {0x88, 4, 0, 2, 0, 'a', 0, 0}, ActionVM::Result::BadRecord, {}},
        {"register 4", {0x96, 2, 0, 4, 4}, ActionVM::Result::BadRecord, {}},
        {"store register 4", {0x87, 1, 0, 4}, ActionVM::Result::BadRecord, {}},
        {"jump before the block", {0x99, 2, 0, 0xF0, 0xFF}, ActionVM::Result::BadRecord, {}},
        {"jump past the block", {0x99, 2, 0, 2, 0, 0}, ActionVM::Result::BadRecord, {}},
        {"branch without offset", {0x9D, 1, 0, 0}, ActionVM::Result::BadRecord, {}},
        {"unknown code", {0x96, 2, 0, 5, 1, 0x26, 0x01, 0x26}, ActionVM::Result::UnknownCode, {"true"}},
        {"unknown long code", {0xFF, 0, 0}, ActionVM::Result::UnknownCode, {}},
    };
    for (const Case& c : cases) {
        Vm t;
        EXPECT_EQ(t.Run(c.block), c.result) << c.what;
        EXPECT_EQ(t.traces, c.traces) << c.what;
        EXPECT_EQ(t.vm.BlocksEnded(), 1u) << c.what;
    }
}

TEST(ActionVMTest, JumpToTheBlockEndIsAllowed) {
    Vm t;
    EXPECT_EQ(t.Run({0x99, 2, 0, 2, 0, 0x07, 0x07}), ActionVM::Result::Done);
}

TEST(ActionVMTest, StackLimitEndsTheBlock) {
    // Loop: push 1; jump back. Ends at the stack limit, not at the budget.
    Vm t;
    EXPECT_EQ(t.Run({0x96, 2, 0, 5, 1, 0x99, 2, 0, 0xF6, 0xFF}), ActionVM::Result::StackLimit);
    EXPECT_EQ(t.vm.ActionsThisStep(), 2u * ActionVM::MaxStack + 1);
    // Duplicate at a full stack.
    Vm d;
    EXPECT_EQ(d.Run({0x96, 2, 0, 5, 1, 0x4C, 0x99, 2, 0, 0xFA, 0xFF}), ActionVM::Result::StackLimit);
}

TEST(ActionVMTest, BudgetEndsAnEndlessLoopAndLastsTheStep) {
    Vm t;
    const Bytes loop = Compile("while (true) { }");
    t.vm.BeginStep();
    Bytes copy = loop;
    EXPECT_EQ(t.vm.Run(copy.data(), copy.size()), ActionVM::Result::Budget);
    EXPECT_EQ(t.vm.ActionsThisStep(), ActionVM::StepBudget);
    // The next block of the same step has nothing left.
    const Bytes trace = Compile("trace(1);");
    copy = trace;
    EXPECT_EQ(t.vm.Run(copy.data(), copy.size()), ActionVM::Result::Budget);
    EXPECT_TRUE(t.traces.empty());
    // A new step starts full again.
    EXPECT_EQ(t.Run(trace), ActionVM::Result::Done);
    EXPECT_EQ(t.traces, (std::vector<std::string>{"1"}));
}

TEST(ActionVMTest, MutatedCompiledBlocksNeverReadOutside) {
    const Bytes seeds[] = {
        Compile("var a = \"text\"; var b = 2.5; var s = 0; for (var i = 0; i < 4; i++) { s = s + i * b; } trace(a + s);"),
        Compile("var x = 1; while (x < 100) { if (x % 3 == 0) { trace(x); } else { x = x + 2; } x++; }"),
        Compile("trace(1.5); trace(\"a\" < \"b\"); trace(typeof null); trace(-7 / 0);"),
        Compile("function f(a, b) { var o = {x: a, y: [b, a]}; o.g = function () { return this.x; }; return o; }"
                " var r = f(1, \"s\"); trace(r.g() + r.y.length); var q = new Array(2); q.push(r); trace(q.join(\"|\"));"),
        Compile("var s = \"a,b\"; var p = s.split(\",\"); p.sort(); trace(p.slice(0, 1)); trace(Math.max(1, 2));"
                " function c() { var n = 0; return function () { n++; return n; }; } var k = c(); k(); trace(k());"),
    };
    std::mt19937 random(29);
    int done = 0;
    for (int round = 0; round < 5000; ++round) {
        Bytes block = seeds[round % 5];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % block.size();
            switch (random() % 4) {
                case 0: block[at] = uint8_t(random()); break;
                case 1: block[at] ^= uint8_t(1u << (random() % 8)); break;
                case 2: block.resize(at + 1); break;
                default: block.insert(block.begin() + std::ptrdiff_t(at), uint8_t(random())); break;
            }
        }
        Vm t;
        done += t.Run(block) == ActionVM::Result::Done;
        EXPECT_LE(t.vm.ActionsThisStep(), ActionVM::StepBudget);
    }
    // Some mutants still run to their end.
    EXPECT_GT(done, 0);
}

}  // namespace

namespace {

// A name whose toString runs a function that grows the stack far past its
// room: the VM must not keep a reference to the old top meanwhile.
TEST(ActionVMTest, GetVariableByANameWhoseToStringGrowsTheStack) {
    std::string many;
    for (int i = 0; i < 3000; ++i) {
        many += i == 0 ? "0" : ",0";
    }
    Bytes block = Compile("var v = \"found\"; var o = {}; o.toString = function () { var a = [" + many +
                          "]; return \"v\"; };");
    ASSERT_EQ(block.back(), 0x00);
    block.pop_back();
    // push "o"; GetVariable -> the object; GetVariable again with it as the name; trace.
    block.insert(block.end(), {0x96, 3, 0, 0, 'o', 0, 0x1C, 0x1C, 0x26, 0});
    Vm t;
    EXPECT_EQ(t.Run(block), ActionVM::Result::Done);
    EXPECT_EQ(t.traces, (std::vector<std::string>{"found"}));
}

// One action's work is bounded: a string past 2^20 units is an error that
// ends the block, and an action that walks elements or text pays for them
// from the step's budget.
TEST(ActionVMTest, LongStringsAndCostlyActionsEndTheBlock) {
    {
        Vm t;
        EXPECT_EQ(t.Run(Compile("var s = \"ab\"; while (true) { s = s + s; }")), ActionVM::Result::StringLimit);
        EXPECT_EQ(t.vm.Variable("s")->StringValue().size(), std::size_t(1) << 20);
    }
    {
        // Shared arrays: 2^32 elements to print; the budget ends it.
        Vm t;
        EXPECT_EQ(t.Run(Compile("var a = []; a.push(a); a.push(a); trace(a.join()); trace(\"after\");")),
                  ActionVM::Result::Budget);
        EXPECT_TRUE(t.traces.empty());
        EXPECT_EQ(t.vm.ActionsThisStep(), ActionVM::StepBudget);
    }
    {
        // The same through a conversion rather than join.
        Vm t;
        EXPECT_EQ(t.Run(Compile("var a = [1]; for (var i = 0; i < 40; i++) { a = [a, a]; } var s = \"\" + a;")),
                  ActionVM::Result::Budget);
    }
    {
        // 2^19 characters split one by one (a unit per element made), then
        // searched for a pattern that a naive search would test at every
        // place: both linear.
        Vm t;
        EXPECT_EQ(t.Run(Compile("var s = \"x\"; for (var i = 0; i < 19; i++) { s = s + s; }"
                                "var p = s.split(\"\"); trace(p.length); trace(p[524287]);"
                                "var h = s.substr(0, 524288); var n = h.substr(0, 262144) + \"y\";"
                                "trace(s.indexOf(n)); trace((h + \"y\").indexOf(n));")),
                  ActionVM::Result::Done);
        EXPECT_EQ(t.traces, (std::vector<std::string>{"524288", "x", "-1", "262144"}));
        EXPECT_LT(t.vm.ActionsThisStep(), ActionVM::StepBudget);
    }
}

// Calls that make arrays pay a unit per element they allocate or copy: a
// step cannot make millions of values for a fraction of its budget.
TEST(ActionVMTest, SplitAndSliceChargeEveryElementTheyMake) {
    const char* const scripts[] = {
        // 2^20 one-character strings from one split.
        "var s = \"x\"; for (var i = 0; i < 20; i++) { s = s + s; } var p = s.split(\"\"); trace(p.length);",
        // The same through a separator: 2^19 + 1 pieces, twice.
        "var s = \"x,\"; for (var i = 0; i < 19; i++) { s = s + s; } var p = s.split(\",\"); var q = s.split(\",\");"
        "trace(q.length);",
        // 2^17 elements copied twenty times.
        "var s = \"x\"; for (var i = 0; i < 17; i++) { s = s + s; } var a = s.split(\"\");"
        "for (var k = 0; k < 20; k++) { var b = a.slice(0); } trace(b.length);",
        "var s = \"x\"; for (var i = 0; i < 17; i++) { s = s + s; } var a = s.split(\"\");"
        "for (var k = 0; k < 20; k++) { a.splice(0, 1, \"y\"); } trace(a.length);",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Vm t;
        EXPECT_EQ(t.Run(Compile(script)), ActionVM::Result::Budget);
        EXPECT_TRUE(t.traces.empty());
        EXPECT_EQ(t.vm.ActionsThisStep(), ActionVM::StepBudget);
    }
}

// Objects meet primitives as their valueOf, else their text, for ==, <, >,
// arithmetic and +; the compiler keeps -0 and decodes \u escapes.
TEST(ActionVMTest, ObjectsConvertToPrimitivesAndLiteralsKeepTheirValue) {
    struct Case {
        const char* source;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {"trace([1] == 1); trace([1, 2] == \"1,2\"); trace([] == 0); trace({} == 1); trace([0] == null);",
         {"true", "true", "true", "false", "false"}},
        {"var o = {valueOf: function () { return 4; }}; trace(o - 1); trace(o * 2); trace(o + 1); trace(o == 4);"
         " trace(o < 5); trace(o > 3); trace(o > 4); trace(\"n\" + o); trace(-o);",
         {"3", "8", "5", "true", "true", "true", "false", "n4", "-4"}},
        {"var t = {toString: function () { return \"7\"; }}; trace(t + 1); trace(t * 2); trace(t == 7); trace(t < 10);",
         {"71", "14", "true", "true"}},
        {"trace([2] * [3]); trace([1, 2] + 3); trace([5] < [10]); trace([\"5\"] < \"10\"); var u = [4]; u++; trace(u);",
         {"6", "1,23", "false", "false", "5"}},
        {"trace(1 / -0); var z = 0; trace(1 / -z); trace(-(-0) === 0); trace(1 / -(-0));",
         {"-Infinity", "-Infinity", "true", "Infinity"}},
        {"trace(\"\\u0041\\u00e9\\u20AC\"); trace(\"\\uD83D\\uDE00\".length); trace(\"a\\u0062c\" == \"abc\");",
         {"A\xC3\xA9\xE2\x82\xAC", "1", "true"}},
    };
    for (const Case& c : cases) {
        Vm t;
        EXPECT_EQ(t.Run(Compile(c.source)), ActionVM::Result::Done) << c.source;
        EXPECT_EQ(t.traces, c.traces) << c.source;
    }
}

// Gaps one wrong character would slip through: sort's descending flag,
// indexOf's start, < and > on equal strings.
TEST(ActionVMTest, SortFlagsIndexOfStartAndEqualStrings) {
    struct Case {
        const char* source;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {"var a = [\"b\", \"c\", \"a\"]; a.sort(Array.DESCENDING); trace(a);"
         " var n = [10, 9, 100, 1]; n.sort(Array.NUMERIC + Array.DESCENDING); trace(n);"
         " n.sort(Array.DESCENDING); trace(n); var m = [\"B\", \"a\", \"C\"]; m.sort(Array.CASEINSENSITIVE + Array.DESCENDING);"
         " trace(m); n.sort(function (x, y) { return x - y; }, Array.DESCENDING); trace(n);",
         {"c,b,a", "100,10,9,1", "9,100,10,1", "C,B,a", "100,10,9,1"}},
        {"var s = \"abcabc\"; trace(s.indexOf(\"b\")); trace(s.indexOf(\"b\", 1)); trace(s.indexOf(\"b\", 2));"
         " trace(s.indexOf(\"b\", -3)); trace(s.indexOf(\"c\", 6)); trace(s.indexOf(\"\", 4)); trace(s.indexOf(\"\", 99));"
         " trace(\"\\u00e9t\\u00e9\".indexOf(\"\\u00e9\", 1));",
         {"1", "1", "4", "1", "-1", "4", "6", "2"}},
        {"trace(\"abc\" < \"abc\"); trace(\"abc\" > \"abc\"); trace(\"ab\" < \"abc\"); trace(\"abc\" > \"ab\");"
         " trace(\"\" < \"\"); var x = \"q\"; trace(x < x);",
         {"false", "false", "true", "true", "false", "false"}},
    };
    for (const Case& c : cases) {
        Vm t;
        EXPECT_EQ(t.Run(Compile(c.source)), ActionVM::Result::Done) << c.source;
        EXPECT_EQ(t.traces, c.traces) << c.source;
    }
}

}  // namespace
