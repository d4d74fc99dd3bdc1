// The script object model: functions and closures, objects and arrays,
// members, the built-ins, and the limits that end a block, on compiled
// snippets whose answers were worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/script/ActionVM.h"
#include "platform/swf/script/ObjectHeap.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swf::script::ActionVM;
using swf::script::ObjectHeap;
using swf::script::ObjectKind;
using swf::script::ScriptObject;
using swf::script::ScriptValue;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// The host is declared before the VM because the VM takes its address and has to be destroyed
// first. Variables and functions stay alive from one Run to the next, so a test can build up state
// over several snippets.
struct ObjectVm {
    swf::RecordingHost host;
    ActionVM vm{&host};
    Lines traces;
    std::vector<Bytes> blocks;  // functions point into their blocks: keep them
    // The sink receives this as its user pointer, so an ObjectVm has to stay at the address where
    // it was built; a copied or moved one would still write its traces into the old object.
    ObjectVm() {
        vm.SetTraceSink([](void* user, const char* text) { static_cast<ObjectVm*>(user)->traces.push_back(text); }, this);
    }
    // Compiles the source, keeps the block, begins a new step and runs it, so each call counts its
    // actions afresh. A compile failure is recorded with the source text, and the test goes on.
    ActionVM::Result Run(const std::string& source) {
        Bytes block;
        std::string message;
        EXPECT_TRUE(zwk::CompileScript(source, block, message)) << source << ": " << message;
        // When the outer vector grows it moves the inner ones, and a moved vector keeps its
        // buffer, so functions defined by earlier snippets still point at valid code.
        blocks.push_back(block);
        vm.BeginStep();
        return vm.Run(blocks.back().data(), blocks.back().size());
    }
};

TEST(ObjectModelTest, CompiledSnippetsGiveTheirTraces) {
    struct Case {
        const char* source;
        Lines traces;
    };
    // Some answers worked out: the default sort compares as text, so 10 and 100 come before 9.
    // Writing a[5] in an array of three makes the length 6, and the two holes print as empty text
    // between commas. Math.round takes halves upwards, so 2.5 gives 3 but -2.5 gives -2. Math.max
    // without arguments starts from -Infinity.
    const Case cases[] = {
        // Functions, parameters, return, missing arguments.
        {"function add(a, b) { return a + b; } trace(add(2, 3)); trace(add(1));", {"5", "NaN"}},
        {"function f(n) { var s = 0; for (var i = 0; i < n; i++) { s = s + i; } return s; } trace(f(10));", {"45"}},
        // Recursion.
        {"function fact(n) { if (n <= 1) { return 1; } return n * fact(n - 1); } trace(fact(10));", {"3628800"}},
        // Closures keep their scope; each call makes a new one.
        {"function counter() { var c = 0; return function () { c = c + 1; return c; }; }"
         " var a = counter(); var b = counter(); a(); a(); trace(a()); trace(b());",
         {"3", "1"}},
        // Locals stay local; assignments without var reach the timeline.
        {"var x = 1; function g() { var x = 2; y = 3; return x; } trace(g()); trace(x); trace(y);", {"2", "1", "3"}},
        // Objects: literals, members, methods with this.
        {"var p = {x: 3, y: -4}; p.z = p.x * p.y; trace(p.z); trace(p.missing);", {"-12", "undefined"}},
        {"var o = {n: 2}; o.twice = function () { return this.n * 2; }; trace(o.twice());", {"4"}},
        // Constructors with new and prototypes.
        {"function P(v) { this.v = v; } P.prototype.get = function () { return this.v + 1; };"
         " var p = new P(41); trace(p.get()); trace(typeof p);",
         {"42", "object"}},
        {"var o = new Object(); o.a = 1; trace(o.a); trace(o);", {"1", "[object Object]"}},
        // Arrays.
        {"var a = [1, 2.5, \"three\"]; trace(a.length); trace(a[2]); trace(a); a[5] = 6; trace(a.length); trace(a);",
         {"3", "three", "1,2.5,three", "6", "1,2.5,three,,,6"}},
        {"var a = [3, 1, 2]; a.push(7, 8); trace(a.pop()); trace(a.join(\"-\")); trace(a.length);",
         {"8", "3-1-2-7", "4"}},
        {"var a = [1, 2, 3, 4, 5]; trace(a.slice(1, 3)); trace(a.slice(-2)); trace(a.splice(1, 2, \"x\")); trace(a);",
         {"2,3", "4,5", "2,3", "1,x,4,5"}},
        {"var a = [10, 9, 100, 1]; a.sort(); trace(a); a.sort(Array.NUMERIC); trace(a);"
         " a.sort(function (x, y) { return y - x; }); trace(a);",
         {"1,10,100,9", "1,9,10,100", "100,10,9,1"}},
        {"var a = new Array(3); trace(a.length); var b = new Array(1, 2); trace(b);", {"3", "1,2"}},
        // Strings.
        {"var s = \"Hello\"; trace(s.length); trace(s.charAt(1)); trace(s.indexOf(\"l\")); trace(s.substr(1, 3));"
         " trace(s.toUpperCase()); trace(s.toLowerCase()); trace(s.indexOf(\"z\"));",
         {"5", "e", "2", "ell", "HELLO", "hello", "-1"}},
        {"var parts = \"a,b,,c\".split(\",\"); trace(parts.length); trace(parts[3]); trace(\"abc\".substr(-2));",
         {"4", "c", "bc"}},
        // Math.
        {"trace(Math.floor(-1.5)); trace(Math.round(2.5)); trace(Math.round(-2.5)); trace(Math.abs(-3));"
         " trace(Math.min(4, 2, 8)); trace(Math.max()); trace(Math.min(1, \"x\"));",
         {"-2", "3", "-2", "3", "2", "-Infinity", "NaN"}},
        // typeof of functions, objects, undefined members.
        {"function f() {} trace(typeof f); trace(typeof {}); trace(typeof [].length);", {"function", "object", "number"}},
        // Equality of objects is identity.
        {"var a = {}; var b = a; trace(a == b); trace(a == {}); trace(a === b);", {"true", "false", "true"}},
    };
    // Each case gets its own VM, so variables and prototype changes of one snippet cannot alter
    // the answer of the next.
    for (const Case& c : cases) {
        ObjectVm t;
        EXPECT_EQ(t.Run(c.source), ActionVM::Result::Done) << c.source;
        EXPECT_EQ(t.traces, c.traces) << c.source;
    }
}

TEST(ObjectModelTest, MembersKeepInsertionOrder) {
    ObjectVm t;
    ASSERT_EQ(t.Run("var o = {b: 1, a: 2}; o.c = 3; o.a = 4;"), ActionVM::Result::Done);
    const ScriptValue* o = t.vm.Variable("o");
    // An ASSERT, since the lines below dereference the value; the null test has to come before
    // IsObject.
    ASSERT_TRUE(o != nullptr && o->IsObject());
    std::vector<std::string> names;
    for (const swf::script::Member& m : o->AsObject()->members) {
        names.push_back(m.name.c_str());
    }
    // The second write to a replaces its value in place, so it stays ahead of c, which was added
    // before that write.
    EXPECT_EQ(names, (Lines{"b", "a", "c"}));
    EXPECT_EQ(o->AsObject()->Find("a")->ToString(), "4");
}

TEST(ObjectModelTest, SeededRandomRepeatsItsDraws) {
    // Every call builds a new VM, which leaves the seed as the one difference between two runs.
    // The lists hold two draws each, and a difference in either draw satisfies the comparison of
    // seeds 7 and 8.
    const auto draws = [](uint32_t seed) {
        ObjectVm t;
        t.vm.SetSeed(seed);
        t.Run("trace(Math.random()); trace(Math.random());");
        return t.traces;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
    for (const std::string& d : draws(7)) {
        const double v = std::stod(d);
        EXPECT_TRUE(v >= 0 && v < 1) << d;
    }
}

TEST(ObjectModelTest, CallDepthEndsTheWholeBlock) {
    ObjectVm t;
    // The function has no base case, so the depth limit must stop it. The missing "after" shows
    // that the limit ends the whole block and not just the innermost call.
    EXPECT_EQ(t.Run("function down(n) { return down(n + 1); } trace(\"before\"); down(0); trace(\"after\");"),
              ActionVM::Result::CallDepth);
    EXPECT_EQ(t.traces, (Lines{"before"}));
    // 255 nested calls are fine.
    ObjectVm u;
    // The call d(255) is the outer one, and 255 more are nested in it down to d(0). Each of those
    // adds 1 on the way back, so the trace also proves that every level returned.
    EXPECT_EQ(u.Run("function d(n) { if (n == 0) { return 0; } return d(n - 1) + 1; } trace(d(255));"),
              ActionVM::Result::Done);
    EXPECT_EQ(u.traces, (Lines{"255"}));
}

TEST(ObjectModelTest, BudgetCountsActionsInsideCalls) {
    ObjectVm t;
    EXPECT_EQ(t.Run("function spin() { while (true) { } } spin(); trace(\"after\");"), ActionVM::Result::Budget);
    EXPECT_TRUE(t.traces.empty());
    // The count ends exactly at the budget, so the actions inside the call were charged to the
    // same step as the block that made it.
    EXPECT_EQ(t.vm.ActionsThisStep(), ActionVM::StepBudget);
}

TEST(ObjectModelTest, FunctionBodyPastItsBlockIsABadRecord) {
    // DefineFunction "" () with a body of 9 bytes, but only 1 follows.
    ObjectVm t;
    Bytes block{0x9B, 5, 0, 0, 0, 0, 9, 0, 0x00};
    // The fixture's Run takes source text, so these bytes go to the VM directly and the step has
    // to be begun by hand.
    t.vm.BeginStep();
    EXPECT_EQ(t.vm.Run(block.data(), block.size()), ActionVM::Result::BadRecord);
}

TEST(ObjectModelTest, DeepArraysAndCyclesAreFreed) {
    ObjectVm t;
    // 100,000 arrays inside each other: freed by the work list, printed to a bounded depth.
    ASSERT_EQ(t.Run("var a = [];"), ActionVM::Result::Done);
    // Each Run begins a new step, which spreads the 100,000 rounds over four action budgets. The
    // variable a carries the nest from one part to the next.
    for (int part = 0; part < 4; ++part) {
        ASSERT_EQ(t.Run("for (var i = 0; i < 25000; i++) { a = [a]; }"), ActionVM::Result::Done);
    }
    ASSERT_EQ(t.Run("trace(typeof a); trace(a); a = 0;"), ActionVM::Result::Done);
    // Arrays of one element print no commas and the innermost is empty, so the nest prints as an
    // empty line.
    EXPECT_EQ(t.traces, (Lines{"object", ""}));
    // Measured after a = 0 dropped the nest: fewer than 100 live objects means that the 100,000
    // arrays are gone and what the VM itself keeps remains. The count is the base for the closure
    // check below.
    const std::size_t base = t.vm.Heap().Live();
    EXPECT_LT(base, 100u);
    // A closure cycle (the function's scope holds the function) made each step goes at a sweep.
    for (int step = 0; step < 2000; ++step) {
        ASSERT_EQ(t.Run("function make() { var self = function () { return self; }; return self; } make();"),
                  ActionVM::Result::Done);
    }
    // Cycles made since the last sweep may still be there, so this is a bound and not an exact
    // count. The explicit sweep that follows makes the count exact; each redefinition of make
    // replaced the one before, so one is left.
    EXPECT_LE(t.vm.Heap().Live(), 2 * ObjectHeap::MinSweep);
    t.vm.Heap().Sweep();
    EXPECT_EQ(t.vm.Heap().Live(), base + 1);  // make itself
}

TEST(ObjectModelTest, SweepKeepsWhatOutsideReferencesReach) {
    swf::RecordingHost host;
    ObjectHeap heap(&host);
    // a <-> b, held from outside through a; c <-> d held by nothing.
    ScriptObject* a = heap.New(ObjectKind::Object);
    ScriptObject* b = heap.New(ObjectKind::Object);
    ScriptObject* c = heap.New(ObjectKind::Object);
    ScriptObject* d = heap.New(ObjectKind::Object);
    // This value is the reference from outside the heap. The links set below lie between heap
    // objects, so they alone must not keep anything alive.
    ScriptValue held = ScriptValue::Object(&host, a);
    a->Set("b", ScriptValue::Object(&host, b));
    b->Set("a", ScriptValue::Object(&host, a));
    c->Set("d", ScriptValue::Object(&host, d));
    d->Set("c", ScriptValue::Object(&host, c));
    EXPECT_EQ(heap.Live(), 4u);
    // Sweep returns how many objects it freed, here c and d. They still refer to each other, so
    // counting alone would never let them go.
    EXPECT_EQ(heap.Sweep(), 2u);
    EXPECT_EQ(heap.Live(), 2u);
    EXPECT_EQ(a->Find("b")->AsObject(), b);
    // Overwriting the value drops the outside reference. The pair a and b still hold each other,
    // so they stay until the next sweep finds that nothing outside reaches them.
    held = ScriptValue(&host);
    EXPECT_EQ(heap.Sweep(), 2u);
    EXPECT_EQ(heap.Live(), 0u);
}

TEST(ObjectModelTest, FreeAllDestroysNativeDataOnceWhateverTheCount) {
    swf::RecordingHost host;
    std::vector<void*> destroyed;
    // Only the addresses serve, as distinct native data to recognise; the integers are never read.
    int natives[2];
    {
        // The heap is declared inside the block and destroyed sets outside it, so the list is
        // still there when the heap's destructor ends and shows whether that destroyed anything a
        // second time.
        ObjectHeap heap(&host);
        heap.SetNativeDestroyer([](void* user, void* data) { static_cast<std::vector<void*>*>(user)->push_back(data); },
                                &destroyed);
        ScriptObject* a = heap.New(ObjectKind::Object);
        ScriptObject* b = heap.New(ObjectKind::Object);
        a->nativeData = &natives[0];
        b->nativeData = &natives[1];
        swf::script::RetainObject(a);
        swf::script::RetainObject(a);  // counts no one will drop
        swf::script::RetainObject(b);
        // One retain and one release free the object, so New hands objects out with no reference
        // counted.
        swf::script::ReleaseObject(b);  // b goes at once, its native with it
        EXPECT_EQ(destroyed, (std::vector<void*>{&natives[1]}));
        heap.FreeAll();
        EXPECT_EQ(heap.Live(), 0u);
    }
    // FreeAll destroyed the native of a although two references were still counted, and the end of
    // the heap did not repeat it.
    EXPECT_EQ(destroyed, (std::vector<void*>{&natives[1], &natives[0]}));
    EXPECT_EQ(host.liveBlocks, 0);
}

}  // namespace

namespace {

// 200,000 members added by a script: each lookup by name is constant work,
// so the loop is linear (a scan per lookup makes it 2 x 10^10 compares).
TEST(ObjectModelTest, ManyMembersAreFoundByNameAndKeepTheirOrder) {
    ObjectVm t;
    ASSERT_EQ(t.Run("var o = {}; var n = 0;"), ActionVM::Result::Done);
    // Five blocks of 40,000 rounds keep each within one step's budget. The loop variable restarts
    // in each, while n runs on, so the names go from m0 to m199999.
    for (int block = 0; block < 5; ++block) {
        ASSERT_EQ(t.Run("for (var i = 0; i < 40000; i++) { o[\"m\" + n] = n; n++; }"), ActionVM::Result::Done);
    }
    // Reads the first name, the last, one built at run time and one past the end. The write to m7
    // must replace the value without adding a member, which the size check below confirms.
    ASSERT_EQ(t.Run("o.m7 = \"seven\"; trace(o.m0); trace(o.m199999); trace(o[\"m\" + 123456]); trace(o.m200000);"
                    " trace(o.m7);"),
              ActionVM::Result::Done);
    EXPECT_EQ(t.traces, (Lines{"0", "199999", "123456", "undefined", "seven"}));
    ScriptObject* o = t.vm.Variable("o")->AsObject();
    ASSERT_EQ(o->members.size(), 200000u);
    EXPECT_EQ(o->members[1].name, "m1");
    EXPECT_EQ(o->members.back().name, "m199999");
    // Removing one keeps every other name found; setting it again appends it.
    EXPECT_TRUE(o->Remove("m5"));
    EXPECT_EQ(o->Find("m5"), nullptr);
    ASSERT_NE(o->Find("m6"), nullptr);
    EXPECT_EQ(o->Find("m6")->ToString(), "6");
    o->Set("m5", t.vm.Number(55));
    EXPECT_EQ(o->members.back().name, "m5");
    EXPECT_EQ(o->Find("m5")->ToString(), "55");
    EXPECT_EQ(o->Find("m199999")->ToString(), "199999");
}

}  // namespace
