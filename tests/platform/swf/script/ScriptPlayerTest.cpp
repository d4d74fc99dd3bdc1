// Scripts inside the player: the order of a play step, pointer edges, gotos,
// fscommand2 and getURL through the bridge, the "DataProvider" native class
// of the test host, and the FI_ value entries.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/swf/ASValuePrivate.h"
#include "platform/swf/PlatformPlayer.h"
#include "tests/platform/swf/SwfSession.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swftest::Bytes;
using swftest::Matching;
using swftest::Session;
using swftest::TestMovie;
using Lines = std::vector<std::string>;

// A failed compile is recorded as a test failure with the compiler's message; the block is
// returned all the same and the test goes on.
Bytes Script(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << message;
    return block;
}

// Trace, bridge and native lines of one step.
Lines Said(Session& s) {
    Lines out;
    for (const std::string& line : s.StepLines()) {
        // rfind with position 0 compares at the start of the line only. The space that ends each
        // prefix matters: "PC_SI_Get " leaves out the lines of PC_SI_GetURL.
        if (line.rfind("trace ", 0) == 0 || line.rfind("PC_SI_Send ", 0) == 0 || line.rfind("PC_SI_Get ", 0) == 0 ||
            line.rfind("PC_SI_Set ", 0) == 0 || line.rfind("native ", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

// A one-frame movie: a 20 x 20 clip "btn" at (10, 10), then the script.
Bytes ButtonMovie(const std::string& script) {
    // The clip needs a shape in it to have an area the pointer can hit. Placed at (10, 10), its 20
    // x 20 rectangle covers 10 to 30 both ways, so (15, 15) lies inside and (50, 50) outside.
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    return TestMovie(100, 100)
        .Rectangle(1, 20, 20, 0xFF0000FF)
        .Sprite(2, 1, sprite)
        .Place(1, 2, 10, 10, "btn")
        .Tag(12, Script(script))
        .ShowFrame()
        .End()
        .Finish();
}

TEST(ScriptPlayerTest, PointerEdgesReachTheTopmostHandlerClip) {
    Session s;
    ASSERT_EQ(s.Load(ButtonMovie("btn.onPress = function () { trace(\"press\"); };"
                                 "btn.onRelease = function () { trace(\"release\"); };"
                                 "btn.onReleaseOutside = function () { trace(\"outside\"); };"
                                 "btn.onRollOver = function () { trace(\"over\"); };"
                                 "btn.onRollOut = function () { trace(\"out\"); };")),
              1);
    // The handlers are installed by the frame's script, so this step has to come before the first
    // offer.
    s.Step();
    struct Offer {
        int x, y, event;
        Lines said;
    };
    // The rows are one sequence, not separate cases: what a row says depends on the button and the
    // position left by those before it. The clip pressed at (17, 17) stays the pressed one when
    // the pointer leaves, so the release at (50, 50) says outside rather than release.
    const Offer offers[] = {
        {5, 5, 34, {}},                                  // moving outside: nothing
        {15, 15, 34, {"trace over"}},                    // into the clip
        {15, 15, 32, {"trace press"}},                   // pressed
        {16, 16, 32, {}},                                // held: no second press
        {16, 16, 33, {"trace release"}},                 // released on it
        {16, 16, 33, {}},                                // a release without a press
        {17, 17, 32, {"trace press"}},
        {50, 50, 34, {"trace out"}},                     // dragged off
        {50, 50, 33, {"trace outside"}},                 // released elsewhere
        {15, 15, 34, {"trace over"}},
        {700, 15, 34, {"trace out"}},                    // left the client area: nowhere
    };
    for (const Offer& o : offers) {
        // One step follows each offer, so a row holds exactly what its own event caused.
        FI_OfferMouseEvent(s.core, 0, 0, o.x, o.y, o.event, 0);
        EXPECT_EQ(Said(s), o.said) << o.x << "," << o.y << " " << o.event;
    }
}

TEST(ScriptPlayerTest, StepRunsKeysIntervalsEnterFrameBlocksThenUnloads) {
    // The clip named a is placed in frame 1 and removed in frame 3, so its enter handler can be
    // seen in the second step and its unload in the third.
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 3)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Place(1, 2, 0, 0, "a")
                         .Tag(12, Script("trace(\"frame1\"); a.onEnterFrame = function () { trace(\"enter a\"); };"
                                         "a.onUnload = function () { trace(\"unload a\"); };"
                                         "var n = 0; setInterval(function () { n++; trace(\"tick\" + n); }, 1);"
                                         "var k = {}; k.onKeyDown = function () { trace(\"key \" + Key.getCode()); };"
                                         "Key.addListener(k);"))
                         .ShowFrame()
                         .Tag(12, Script("trace(\"frame2\");"))
                         .ShowFrame()
                         .Remove(1)
                         .Tag(12, Script("trace(\"frame3\");"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The interval, the listener and the enter handler are set up by this step's own block, which
    // runs last, so none of them speaks before the next step.
    EXPECT_EQ(Said(s), (Lines{"trace frame1"}));
    const FI_KeyInfo key{0, 65, 0, nullptr};
    EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 16), 1);
    // The order the test guards: key listeners, then intervals, then enter handlers, and the new
    // frame's block after all of them. The interval ticks once although its period of 1 ms is much
    // shorter than a frame.
    EXPECT_EQ(Said(s), (Lines{"trace key 65", "trace tick1", "trace enter a", "trace frame2"}));
    // Frame 3 removes the clip, so it gets no further enter call. Its unload handler still runs,
    // and only after the block of the frame that removed it.
    EXPECT_EQ(Said(s), (Lines{"trace tick2", "trace frame3", "trace unload a"}));
}

TEST(ScriptPlayerTest, GotoRunsTheTargetFramesBlocksAndStops) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 3)
                         .Tag(12, Script("trace(\"f1\"); gotoAndStop(\"three\");"))
                         .ShowFrame()
                         .Tag(12, Script("trace(\"f2\");"))
                         .ShowFrame()
                         .Label("three")
                         .Tag(12, Script("trace(\"f3 \" + _root._currentframe);"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The target's block runs in the same step as the goto. Frame 2 is passed over without running
    // its block, and the label leads to frame 3, counted from 1.
    EXPECT_EQ(Said(s), (Lines{"trace f1", "trace f3 3"}));
    // Two silent steps show that the timeline stays stopped; one that played on would loop to
    // frame 1 and trace f1 again.
    EXPECT_EQ(Said(s), Lines{});  // stopped
    EXPECT_EQ(Said(s), Lines{});
}

TEST(ScriptPlayerTest, FsCommand2ReachesTheBridge) {
    Session s;
    // The host answers "volume" from this map. "missing" is left out of it on purpose, so that the
    // second get finds nothing.
    s.host.answers["volume"] = "7";
    ASSERT_EQ(s.Load(TestMovie()
                         .Tag(12, Script("trace(fscommand2(\"send\", \"onMainMenuSelect\", \"profile\"));"
                                         "trace(fscommand2(\"SEND\", \"only\"));"
                                         "trace(fscommand2(\"set\", \"volume\", 3));"
                                         "trace(fscommand2(\"get\", \"volume\", \"vol\")); trace(vol);"
                                         "trace(fscommand2(\"get\", \"missing\", \"other\")); trace(other);"
                                         "trace(fscommand2(\"getplatform\", \"p\")); trace(p);"
                                         "getURL(\"http://example.invalid/\", \"_blank\");"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    const Lines lines = s.StepLines();
    // Each fscommand2 call traces its result. A get returns 1 and stores the answer in the
    // variable named by its last argument; for the unknown name it returns 0 and that variable
    // stays undefined. The getplatform call returns 0 even though it stores its text.
    EXPECT_EQ(Matching(lines, "trace "), (Lines{"trace 1", "trace -1", "trace 1", "trace 1", "trace 7", "trace 0",
                                                "trace undefined", "trace 0", "trace Wii"}));
    // A single line: the send with one argument answered -1 and never reached the bridge.
    EXPECT_EQ(Matching(lines, "PC_SI_Send"), (Lines{"PC_SI_Send \"onMainMenuSelect\" \"profile\""}));
    // The script passes the number 3, and the bridge receives it as text.
    EXPECT_EQ(Matching(lines, "PC_SI_Set"), (Lines{"PC_SI_Set \"volume\" \"3\""}));
    EXPECT_EQ(Matching(lines, "PC_SI_Get "), (Lines{"PC_SI_Get \"volume\" -> \"7\"", "PC_SI_Get \"missing\" -> 0"}));
    EXPECT_EQ(Matching(lines, "PC_SI_GetURL"), (Lines{"PC_SI_GetURL \"http://example.invalid/\" \"_blank\""}));
}

TEST(ScriptPlayerTest, BridgeCommandsNeedExtendedEvents) {
    // The session's flags: 0x501 is 0x400 + 0x100 + 0x1, so the bit 0x10 is clear. The send then
    // answers -1 and no bridge line appears.
    Session s(0x501);  // no 0x10
    ASSERT_EQ(s.Load(TestMovie().Tag(12, Script("trace(fscommand2(\"send\", \"a\", \"b\"));")).ShowFrame().End().Finish()),
              1);
    EXPECT_EQ(Said(s), (Lines{"trace -1"}));
}

TEST(ScriptPlayerTest, DataProviderMethodsCallOutOnlyThroughTheirObject) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Tag(12, Script("var DP = vesk.utils.DataProvider; var d = new DP(\"workouts\");"
                                         "trace(d.getLength()); var r = d.request(1, 5); trace(r.status); trace(r.data);"
                                         "trace(d); trace(d.valueOf() == d);"
                                         "var copy = {f: d.getLength}; trace(copy.f());"
                                         "DP(\"plain\"); var none = new DP(5); trace(none.getLength);"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The native lines show when the host is called. Printing d goes through its toString, while
    // comparing it with itself needs no call beyond the explicit valueOf. A method copied to a
    // plain object returns undefined without a native call, and so does nothing the constructor
    // called without new. With the number 5 the host is asked but gives no native, so that object
    // has no methods.
    EXPECT_EQ(Said(s), (Lines{"native new DataProvider \"workouts\"", "native workouts.getLength", "trace 3",
                              "native workouts.request 1 5", "trace 2", "trace second,third",
                              "native workouts.toString", "trace [object DataProvider]", "native workouts.valueOf",
                              "trace true", "trace undefined", "native new DataProvider 5", "trace undefined"}));
    // Just the "workouts" object holds a native; the attempt with 5 left none behind.
    EXPECT_EQ(s.host.liveNatives, 1);
    FI_DestroyPlayer(s.core);
    // Cleared at once, so the session does not keep a pointer to the player just destroyed.
    s.core = nullptr;
    EXPECT_EQ(s.host.liveNatives, 0);
    EXPECT_EQ(s.host.liveBlocks, 0);
}

TEST(ScriptPlayerTest, ValueEntriesAsTheMiddlewareUsesThem) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Tag(12, Script("var clip = this; var f = function () {};")).ShowFrame().End().Finish()), 1);
    // Nothing to make objects from before the first play step.
    EXPECT_EQ(FI_CreateScriptObject(s.core), nullptr);
    EXPECT_EQ(FI_CreateArray(s.core), nullptr);
    s.Step();
    // One holder, reused for most of the values below. Setting it replaces what it held, its kind
    // included.
    ASValuePrivate* v = FI_CreateASValuePrivate(s.core);
    EXPECT_EQ(FI_GetType(v), 0);
    EXPECT_EQ(FI_GetType(nullptr), 0);
    FI_SetAtomDouble(v, 2.5);
    bool flag = false;
    double number = 0;
    EXPECT_EQ(FI_GetType(v), 1);
    // The getters convert nothing: a bool asked of a number is refused, though a script would
    // convert it.
    EXPECT_EQ(FI_GetAtomBool(v, &flag), 0);
    EXPECT_EQ(FI_GetAtomDouble(v, &number), 1);
    EXPECT_EQ(number, 2.5);
    // An array of three: length 3, the second at "1", nothing at "3".
    void* array = FI_CreateArray(s.core);
    for (double d : {10.0, 20.0, 30.0}) {
        FI_SetAtomDouble(v, d);
        // The push copies the value: the holder is overwritten in the next round, and the element
        // at "1" still reads 20 below.
        FI_PushVariableInArray(array, v);
    }
    // Each lookup that finds something returns a new holder that belongs to the caller; these are
    // released in the loop at the end. A lookup that finds nothing returns null, and there is
    // nothing to release.
    ASValuePrivate* length = FI_GetVariableFromObject(s.core, array, "length");
    ASValuePrivate* second = FI_GetVariableFromObject(s.core, array, "1");
    EXPECT_EQ(FI_GetAtomDouble(length, &number), 1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(FI_GetAtomDouble(second, &number), 1);
    EXPECT_EQ(number, 20);
    EXPECT_EQ(FI_GetVariableFromObject(s.core, array, "3"), nullptr);
    // Objects answer 4, arrays 5, clips, functions and null -1.
    void* object = FI_CreateScriptObject(s.core);
    FI_SetAtomScriptObject(v, object);
    EXPECT_EQ(FI_GetType(v), 4);
    // At this point the holder has the object itself, so the object becomes its own member, a
    // cycle. Overwriting "list" with the array undoes it, and the type 5 read back proves that the
    // second value won.
    FI_SetVariableInObject(s.core, object, "list", v);
    FI_SetAtomScriptObject(v, array);
    EXPECT_EQ(FI_GetType(v), 5);
    FI_SetVariableInObject(s.core, object, "list", v);  // overwrites
    EXPECT_EQ(FI_GetVariableFromObject(s.core, object, "missing"), nullptr);
    ASValuePrivate* list = FI_GetVariableFromObject(s.core, object, "list");
    EXPECT_EQ(FI_GetType(list), 5);
    FI_SetAtomScriptObject(v, nullptr);
    EXPECT_EQ(FI_GetType(v), -1);
    ScriptThread* root = s.core->player->Root();
    // Variables of the main timeline are members of the root clip's object, which is how the
    // values the frame script stored are reached from here.
    void* rootObject = s.core->player->Script().ClipObject(root);
    ASValuePrivate* clip = FI_GetVariableFromObject(s.core, rootObject, "clip");
    ASValuePrivate* function = FI_GetVariableFromObject(s.core, rootObject, "f");
    EXPECT_EQ(FI_GetType(clip), -1);
    EXPECT_EQ(FI_GetType(function), -1);
    // Strings go in as UTF-16 and come back as UTF-16 (flags 0x400).
    const char16_t text[] = {'h', 0xE9, 0};
    FI_SetAtomString(v, text);
    std::u16string back;
    // The text is handed to a callback instead of being returned. It is copied inside the call,
    // into the string that the user pointer names.
    FI_ReturnString out{nullptr, [](FI_ReturnString* self, const char16_t* t) {
                            *static_cast<std::u16string*>(self->user) = t;
                            return 1;
                        },
                        &back};
    EXPECT_EQ(FI_GetAtomString(v, &out), 1);
    EXPECT_EQ(back, u"h\u00E9");
    // The two Create calls gave these references to the test, so it gives them back. The array is
    // still held by the list holder at this point.
    FI_ReleaseScriptObject(array);
    FI_ReleaseScriptObject(object);
    // The instance goes while holders remain: they read undefined and free cleanly.
    FI_DestroyPlayer(s.core);
    s.core = nullptr;
    // The holder had an array a moment ago; with the player gone it answers 0, the same as a new
    // holder.
    EXPECT_EQ(FI_GetType(list), 0);
    // The holders are released after the player, without needing it. Their own memory is counted
    // by the host too, so the count below reaches 0 only after this loop.
    for (ASValuePrivate* h : {v, length, second, list, clip, function}) {
        FI_ReleaseASValuePrivate(h);
    }
    EXPECT_EQ(s.host.liveBlocks, 0);
}

// The holder itself: its three constructions, the exact kinds its getters
// take, copies that share nothing with their source, and CopyTo.
TEST(ScriptPlayerTest, ValueHolderKindsCopiesAndCopyTo) {
    using swf::script::ScriptValue;
    using Holder = ASValuePrivate;
    Session s;
    ASSERT_EQ(s.Load(TestMovie().ShowFrame().End().Finish()), 1);
    // Objects and arrays can be made only after the first play step, and this test creates both
    // further down.
    s.Step();
    void* context = s.core->player->Context();
    // The holders here are local variables declared after the session, so they are destroyed
    // before it and still find their player.
    Holder fresh(s.core);
    EXPECT_EQ(fresh.core, s.core);
    EXPECT_EQ(fresh.allocator, context);
    EXPECT_EQ(fresh.GetType(), Holder::kUndefined);
    double number = 7;
    bool flag = false;
    Holder::ScriptObject* object = nullptr;
    EXPECT_FALSE(fresh.Get(number));
    // A refused Get leaves its output alone: the 7 set above is still there.
    EXPECT_EQ(number, 7);
    fresh.Set(true);
    EXPECT_EQ(fresh.GetType(), Holder::kBoolean);
    EXPECT_FALSE(fresh.Get(number));
    EXPECT_TRUE(fresh.Get(flag));
    EXPECT_TRUE(flag);
    fresh.Set(2.5);
    EXPECT_EQ(fresh.GetType(), Holder::kNumber);
    EXPECT_FALSE(fresh.Get(flag));
    // Copied while the source holds 2.5. The source then turns into a bool, and the copy must
    // still give the number.
    Holder copy(s.core, fresh);
    fresh.Set(false);
    EXPECT_TRUE(copy.Get(number));
    EXPECT_EQ(number, 2.5);

    // From a core value: UTF-8 "h\u00e9" in the core, UTF-16 out (flag 0x400).
    Holder text(s.core, ScriptValue::Text(context, "h\xC3\xA9"));
    EXPECT_EQ(text.GetType(), Holder::kString);
    std::u16string back;
    FI_ReturnString out{nullptr, [](FI_ReturnString* self, const char16_t* t) {
                            *static_cast<std::u16string*>(self->user) = t;
                            return 1;
                        },
                        &back};
    // A receiver that answers 0. Get passes on the callback's answer, so it is false here although
    // the holder does have a string.
    FI_ReturnString refusing{nullptr, [](FI_ReturnString*, const char16_t*) { return 0; }, nullptr};
    EXPECT_TRUE(text.Get(&out));
    EXPECT_EQ(back, u"h\u00E9");
    EXPECT_FALSE(text.Get(&refusing));
    EXPECT_FALSE(copy.Get(&out));  // a number is no string
    text.Set(u"xy");
    // Starts as a number so that CopyTo has to change the kind of its target and not only its
    // content.
    ScriptValue target = ScriptValue::Number(context, 1);
    text.CopyTo(&target);
    ASSERT_EQ(target.GetType(), ScriptValue::Type::String);
    EXPECT_STREQ(target.StringValue().c_str(), "xy");

    // Objects 4, arrays 5, null -1 (and not an object to Get).
    void* plain = FI_CreateScriptObject(s.core);
    void* array = FI_CreateArray(s.core);
    ASSERT_NE(plain, nullptr);
    // The same holder takes an object, an array and null in turn, and its type has to follow each
    // time.
    fresh.Set(static_cast<Holder::ScriptObject*>(plain));
    EXPECT_EQ(fresh.GetType(), Holder::kObject);
    EXPECT_TRUE(fresh.Get(object));
    EXPECT_EQ(object, plain);
    EXPECT_FALSE(fresh.Get(number));
    fresh.Set(static_cast<Holder::ScriptObject*>(array));
    EXPECT_EQ(fresh.GetType(), Holder::kArray);
    // The cast picks the overload for objects; a bare nullptr would fit the one for text as well.
    fresh.Set(static_cast<Holder::ScriptObject*>(nullptr));
    EXPECT_EQ(fresh.GetType(), Holder::kOther);
    // The variable still points to the plain object from the earlier Get, so it is cleared before
    // the Get that must fail.
    object = nullptr;
    EXPECT_FALSE(fresh.Get(object));
    FI_ReleaseScriptObject(plain);
    FI_ReleaseScriptObject(array);
}

TEST(ScriptPlayerTest, AClosureCycleEveryFrameStaysBounded) {
    Session s;
    // The movie has two frames and no stop, so it loops, and frame 2 builds a cycle of object and
    // closure in every second step: 1,500 of them in 3,000 steps. Reference counts cannot free
    // them.
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Tag(12, Script("var keep = 0;"))
                         .ShowFrame()
                         .Tag(12, Script("var o = {}; o.f = function () { return o; }; o.self = o; keep++;"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    std::size_t most = 0;
    for (int step = 0; step < 3000; ++step) {
        s.Step();
        // The peak is taken after every step, because a count at the end alone could fall just
        // behind a sweep and hide the growth.
        most = std::max(most, s.core->player->Script().Heap().Live());
    }
    EXPECT_LT(most, 1000u);
}

}  // namespace

namespace {

TEST(ScriptPlayerTest, ClipMethodsPropertiesAndTextFields) {
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Tag(56, swftest::Body([](auto& o) {
                                  // One export follows: character 2, the sprite, under the name
                                  // "Btn". attachMovie finds the sprite by this name.
                                  o.U16(1);
                                  o.U16(2);
                                  o.String("Btn");
                              }))
                         .FontByName(3, "f.vfd")
                         .EditText(4, 50, 10, 3, 8, "first")
                         .Place(1, 4, 0, 50, "label")
                         .Tag(12, Script("var a = this.attachMovie(\"Btn\", \"made\", 5); trace(a._name); trace(made._x);"
                                         "made._x = 30; trace(made._x); trace(made._width); made._xscale = 200;"
                                         "trace(made._width); trace(made.hitTest(65, 5)); trace(made.hitTest(5, 5));"
                                         "var e = this.createEmptyMovieClip(\"empty\", 6); trace(typeof e);"
                                         "trace(e._parent == this); trace(label.text); label.text = \"changed\";"
                                         "trace(label.text); made._veskDPSId = \"hero\"; made._veskDPSId = 5;"
                                         "made.removeMovieClip(); trace(typeof made); trace(a._name);"
                                         "trace(this.attachMovie(\"Nothing\", \"n\", 7)); trace(getTimer() >= 0);"
                                         "var id = setInterval(function () { trace(\"never\"); }, 1); clearInterval(id);"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    const Lines lines = s.StepLines();
    // The clip moves to x = 30, and its width of 20 becomes 40 at a scale of 200, so it covers 30
    // to 70. The point (65, 5) is a hit only because of the scaling, which would otherwise end the
    // clip at 50. After the removal both the name made and the kept reference a find nothing, and
    // attaching an unknown name gives undefined.
    EXPECT_EQ(Matching(lines, "trace "),
              (Lines{"trace made", "trace 0", "trace 30", "trace 20", "trace 40", "trace true", "trace false",
                     "trace movieclip", "trace true", "trace first", "trace changed", "trace undefined",
                     "trace undefined", "trace undefined", "trace true"}));
    // Assigning a string to the property registers the clip with the host; the assignment of the
    // number 5 that follows adds no second line.
    EXPECT_EQ(Matching(lines, "PC_SI_RegisterMovieElement"), (Lines{"PC_SI_RegisterMovieElement clip2 \"hero\""}));
    // The cleared interval has a period of 1 ms and would have ticked in this step.
    EXPECT_EQ(Said(s), Lines{});
}

// The characters fed for a text a script set: the instance's text, or the
// variable the text is bound to, never the definition's text.
TEST(ScriptPlayerTest, ScriptSetTextsAreTheOnesDrawn) {
    struct Case {
        const char* variable;
        const char* script;
        const char* fed;  // codes fed, in order
    };
    // The text defined for the field is "a b", and its space is not fed as a character, so "ab"
    // means that the definition's text was drawn.
    const Case cases[] = {
        {"", "", "ab"},                                        // no script: the definition's text
        {"", "label.text = \"xy\";", "xy"},                    // the instance's text
        {"", "label.text = \"\";", ""},                        // set empty: nothing fed
        {"shown", "shown = \"yz\";", "yz"},                    // a bound variable
        {"shown", "shown = 42;", "42"},                         // a number shows as its text
        {"shown", "var other = 1;", "ab"},                      // an unset variable: the definition's
        {"_root.shown", "shown = \"zy\";", "zy"},              // a path from the text's timeline
        {"/:shown", "shown = \"yx\";", "yx"},                  // a slash path
        {"shown", "label.text = \"xy\"; shown = \"zx\";", "zx"},  // the variable's later value
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_EQ(s.Load(TestMovie(100, 100)
                             .FontByName(3, "f.vfd")
                             .EditText(4, 50, 10, 3, 8, "a b", 0xFFFFFFFF, c.variable)
                             .Place(1, 4, 0, 50, "label")
                             .Tag(12, Script(c.script))
                             .ShowFrame()
                             .End()
                             .Finish()),
                  1);
        std::string fed;
        // Each line holds the call's name, one more word and the character code in decimal.
        // Joining the codes in order gives back the text as it was drawn.
        for (const std::string& line : Matching(s.StepLines(), "PC_SI_FeedCharacter")) {
            std::istringstream in(line);
            std::string call, buffer;
            int code = 0;
            in >> call >> buffer >> code;
            fed += char(code);
        }
        EXPECT_EQ(fed, c.fed) << c.variable << " / " << c.script;
    }
}


// A script's text of a text bound to a variable is that variable's value from
// then on: the variable is written, and the text draws it.
TEST(ScriptPlayerTest, TextSetOnABoundTextWritesItsVariable) {
    struct Case {
        const char* variable;
        const char* said;  // trace(shown) after label.text = "xy"
    };
    // The same variable reached by its plain name, by a dot path and by a slash path must give the
    // same result; the last row is the contrast, with no binding at all.
    const Case cases[] = {
        {"shown", "trace xy"},
        {"_root.shown", "trace xy"},
        {"/:shown", "trace xy"},
        {"", "trace old"},  // bound to nothing: the variable stays
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_EQ(s.Load(TestMovie(100, 100)
                             .FontByName(3, "f.vfd")
                             .EditText(4, 50, 10, 3, 8, "a b", 0xFFFFFFFF, c.variable)
                             .Place(1, 4, 0, 50, "label")
                             .Tag(12, Script("shown = \"old\"; label.text = \"xy\"; trace(shown); trace(label.text);"))
                             .ShowFrame()
                             .End()
                             .Finish()),
                  1);
        const Lines lines = s.StepLines();
        // The script first sets the variable to "old", so a write that did not happen shows up as
        // the old value. The field's own text reads xy in every row, whether or not it is bound.
        EXPECT_EQ(Matching(lines, "trace "), (Lines{c.said, "trace xy"})) << c.variable;
        std::string fed;
        for (const std::string& line : Matching(lines, "PC_SI_FeedCharacter")) {
            std::istringstream in(line);
            std::string call, buffer;
            int code = 0;
            in >> call >> buffer >> code;
            fed += char(code);
        }
        EXPECT_EQ(fed, "xy") << c.variable;
    }
}
}  // namespace

namespace {

// Mutated frame scripts that reach clips, natives and the bridge: the player
// goes on or stops with an error, never reads outside its buffers.
TEST(ScriptPlayerTest, MutatedFrameScriptsInsideThePlayer) {
    const Bytes seed = Script(
        "btn.onEnterFrame = function () { this._x = this._x + 1; this._alpha = 50; };"
        "btn.onRelease = function () { fscommand2(\"send\", \"pick\", this._name); };"
        "var DP = vesk.utils.DataProvider; var d = new DP(\"w\"); var r = d.request(0, 2); trace(r.data);"
        "var e = this.createEmptyMovieClip(\"e\", 9); e.removeMovieClip(); gotoAndPlay(1);"
        "setInterval(function () { trace(btn.hitTest(15, 15)); }, 1); Key.addListener(btn);");
    // A fixed seed makes all rounds repeat exactly, so the round number printed by a failure is
    // enough to find its block again.
    std::mt19937 random(2029);
    for (int round = 0; round < 300; ++round) {
        Bytes block = seed;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The block never becomes empty: cutting it keeps at + 1 bytes, at least one, so the
            // remainder taken here never divides by zero.
            const std::size_t at = random() % block.size();
            switch (random() % 3) {
                case 0: block[at] = uint8_t(random()); break;
                case 1: block[at] ^= uint8_t(1u << (random() % 8)); break;
                default: block.resize(at + 1); break;
            }
        }
        const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
        Session s;
        // Nothing in this test looks at the host's lines, so they are not recorded over the 300
        // rounds.
        s.host.recording = false;
        // The edits are made before the block is wrapped in its tag, so the movie around it stays
        // well formed and must load in every round.
        ASSERT_EQ(s.Load(TestMovie(100, 100)
                             .Rectangle(1, 20, 20, 0xFF0000FF)
                             .Sprite(2, 1, sprite)
                             .Place(1, 2, 10, 10, "btn")
                             .Tag(12, block)
                             .ShowFrame()
                             .End()
                             .Finish()),
                  1);
        for (int step = 0; step < 3; ++step) {
            // Press, release, press, at a point inside the clip, so that a release handler the
            // edits left working is called as well.
            FI_OfferMouseEvent(s.core, 0, 0, 15, 15, 32 + step % 2, 0);
            s.Step();
        }
        // Destroyed in each round, so that the two counts below speak of this round's script
        // alone.
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        EXPECT_EQ(s.host.liveBlocks, 0) << round;
        EXPECT_EQ(s.host.liveNatives, 0) << round;
    }
}

}  // namespace

namespace {

// A one-frame movie runs no more blocks after its first step: the sweep must
// also follow handlers.
TEST(ScriptPlayerTest, CyclesMadeByHandlersAreSweptToo) {
    Session s;
    // The frame's block runs once and only installs the handler. From the next step on the handler
    // makes one object that refers to itself per step, close to 2,000 in all.
    ASSERT_EQ(s.Load(TestMovie()
                         .Tag(12, Script("this.onEnterFrame = function () { var o = {}; o.self = o; };"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    std::size_t most = 0;
    for (int step = 0; step < 2000; ++step) {
        s.Step();
        most = std::max(most, s.core->player->Script().Heap().Live());
    }
    // Without a sweep after handlers the count would come near 2,000, well over this limit.
    EXPECT_LT(most, 1000u);
}

}  // namespace

namespace {

// The pointer as a remote drives it: a press, frames while it is held, a
// release over the clip, then a press released away from it.
TEST(ScriptPlayerTest, OnePressGivesOneDownAndItsRelease) {
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    // The rectangle of 200 x 50 at (100, 100) covers x from 100 to 300 and y from 100 to 150. The
    // point (150, 120) is on the clip, and (20, 20) is beside it.
    ASSERT_EQ(s.Load(TestMovie(400, 300)
                         .Rectangle(1, 200, 50, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Place(1, 2, 100, 100, "btn")
                         .Tag(12, Script("btn.onPress = function () { trace(\"press\"); };"
                                         "btn.onRelease = function () { trace(\"release\"); };"
                                         "btn.onReleaseOutside = function () { trace(\"outside\"); };"
                                         "var l = {}; l.onMouseDown = function () { trace(\"down\"); };"
                                         "l.onMouseUp = function () { trace(\"up\"); }; Mouse.addListener(l);"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    s.Step();
    struct Offer {
        int x, y, event;  // event 0: no offer, a step only
        Lines said;
    };
    // The rows share one pointer state, so their order matters. The Mouse listener hears each edge
    // before the clip does, and also those beside the clip. An offer that repeats the button's
    // present state is no edge and says nothing. The clip has no roll handlers, so the moves are
    // silent.
    const Offer offers[] = {
        {150, 120, 34, {}},
        {150, 120, 32, {"trace down", "trace press"}},
        {0, 0, 0, {}},                      // a frame while held
        {150, 120, 32, {}},                 // held: offered again, no second press
        {151, 121, 34, {}},
        {150, 120, 33, {"trace up", "trace release"}},
        {150, 120, 32, {"trace down", "trace press"}},
        {20, 20, 34, {}},
        {20, 20, 33, {"trace up", "trace outside"}},
        {20, 20, 33, {}},                   // no button was down
        {20, 20, 32, {"trace down"}},       // a press beside every clip
        {20, 20, 33, {"trace up"}},
    };
    for (const Offer& o : offers) {
        if (o.event != 0) {
            // The offer is accepted with 1 even where it causes nothing, such as a second release.
            EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 0, o.x, o.y, o.event, 0), 1);
        }
        EXPECT_EQ(Said(s), o.said) << o.x << "," << o.y << " " << o.event;
    }
}

// Clips a script attached live on while their timeline loops or goes back.
TEST(ScriptPlayerTest, AttachedClipsSurviveLoopsAndGotosBack) {
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    // The test on made keeps the script from attaching again when the movie loops. If the loop had
    // removed the clips, they would not be attached anew and typeof would show it.
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 3)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Tag(56, swftest::Body([](auto& o) {
                                  o.U16(1);
                                  o.U16(2);
                                  o.String("Btn");
                              }))
                         .Place(1, 2, 0, 0, "placed")
                         .Tag(12, Script("if (made == undefined) { var made = this.attachMovie(\"Btn\", \"dyn\", 100);"
                                         " this.createEmptyMovieClip(\"empty\", 101); }"
                                         "trace(typeof dyn + \" \" + typeof empty + \" \" + typeof placed);"))
                         .ShowFrame()
                         .Tag(12, Script("trace(\"two\");"))
                         .ShowFrame()
                         .Tag(12, Script("trace(\"three\");"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    EXPECT_EQ(Said(s), (Lines{"trace movieclip movieclip movieclip"}));
    EXPECT_EQ(Said(s), (Lines{"trace two"}));
    EXPECT_EQ(Said(s), (Lines{"trace three"}));
    // The loop back to frame 1 rebuilds what the tags placed, not what the script attached.
    EXPECT_EQ(Said(s), (Lines{"trace movieclip movieclip movieclip"}));
    // The first player is ended before the second session loads its own movie.
    FI_DestroyPlayer(s.core);
    s.core = nullptr;
    Session g;
    // Here the way back is a goto and not a loop: frame 2 attaches the clip and jumps to frame 1.
    // The variable n is set to 0 only while undefined, so the 1 that frame 2 stores survives the
    // second run of frame 1.
    ASSERT_EQ(g.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Tag(56, swftest::Body([](auto& o) {
                                  o.U16(1);
                                  o.U16(2);
                                  o.String("Btn");
                              }))
                         .Tag(12, Script("trace(\"one \" + typeof dyn); if (n == undefined) { var n = 0; }"))
                         .ShowFrame()
                         .Tag(12, Script("if (n == 0) { this.attachMovie(\"Btn\", \"dyn\", 100); n = 1; gotoAndStop(1); }"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    EXPECT_EQ(Said(g), (Lines{"trace one undefined"}));
    // One step covers both: frame 2 attaches the clip and jumps, and the block of frame 1 then
    // runs again and finds the clip still there.
    EXPECT_EQ(Said(g), (Lines{"trace one movieclip"}));
    EXPECT_EQ(Said(g), Lines{});
    // The tags place nothing in this movie, so the single entry is the attached clip, neither lost
    // nor doubled by the jump.
    EXPECT_EQ(g.core->player->Root()->DisplayList().size(), 1u);
}

// An id keeps the first name it is exported under, in its tag or a later one;
// the names of its later exports attach nothing.
TEST(ScriptPlayerTest, AnIdKeepsItsFirstExportName) {
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Sprite(3, 1, sprite)
                         .Tag(56, swftest::Body([](auto& o) {
                                  // Three exports: character 2 as "Btn" and again as "Again", then
                                  // character 3 as "Other". The second name of character 2 comes
                                  // in the same tag as its first.
                                  o.U16(3);
                                  o.U16(2);
                                  o.String("Btn");
                                  o.U16(2);
                                  o.String("Again");
                                  o.U16(3);
                                  o.String("Other");
                              }))
                         .Tag(56, swftest::Body([](auto& o) {
                                  // Exports character 3 once more, now from a later tag. Character
                                  // 4 is defined nowhere in this movie, and the load still has to
                                  // succeed.
                                  o.U16(2);
                                  o.U16(3);
                                  o.String("Later");
                                  o.U16(4);
                                  o.String("Shape");
                              }))
                         .Tag(12, Script("trace(typeof this.attachMovie(\"Btn\", \"a\", 1));"
                                         "trace(typeof this.attachMovie(\"Again\", \"b\", 2));"
                                         "trace(typeof this.attachMovie(\"Other\", \"c\", 3));"
                                         "trace(typeof this.attachMovie(\"Later\", \"d\", 4));"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The first name of each character attaches a clip, and the two later names give undefined.
    EXPECT_EQ(Said(s), (Lines{"trace movieclip", "trace undefined", "trace movieclip", "trace undefined"}));
}

// An interval due exactly at this step's time runs in it, and every period after.
TEST(ScriptPlayerTest, IntervalFiresExactlyOnTime) {
    Session s;
    const uint32_t period = 33;  // the frame interval at 30 frames a second, 256000 / 7680
    ASSERT_EQ(s.Load(TestMovie()
                         .Tag(12, Script("var n = 0; var t0 = getTimer(); setInterval(function () { n++;"
                                         " trace(\"tick \" + n + \" at \" + (getTimer() - t0)); }, " +
                                         std::to_string(period) + ");"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The rest depends on this: a step moves the clock by exactly one period, so every due time
    // falls on a step's own time.
    ASSERT_EQ(s.host.intervalMs, period);
    // This step reads t0 and starts the interval, so the first tick is due one period later.
    EXPECT_EQ(Said(s), Lines{});
    for (uint32_t n = 1; n <= 3; ++n) {
        // The ticks come at 33, 66 and 99 ms. If an interval due exactly now had to wait, the
        // first would come at 66 and this step would be silent.
        EXPECT_EQ(Said(s), (Lines{"trace tick " + std::to_string(n) + " at " + std::to_string(n * period)})) << n;
    }
}

}  // namespace
