// The middleware's objects inside movies: extended events from the host to
// onEvent listeners, "Startup" and "Shutdown", tweens, the localizer, the
// version texts and capabilities a movie sees, fonts by display name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Compiles script text into the bytes that Tag(12, ...) carries. The check is EXPECT rather than
// ASSERT because ASSERT returns from a void function only; after a compile error the test is
// marked failed, the message is shown, and the caller goes on with whatever block holds.
Bytes Script(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << message;
    return block;
}

// A movie of one script per frame; the last frame stops.
Bytes FramesMovie(const std::vector<std::string>& frames) {
    // The frame count given here must match the number of ShowFrame calls the loop makes, one per
    // script.
    TestMovie movie(100, 100, 0x1E00, uint16_t(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The space before stop() keeps it apart from the script's last token. Without the stop a
        // Flash movie loops to its first frame, so a later step would run the scripts again and
        // add traces the tests do not expect.
        movie.Tag(12, Script(frames[i] + (i + 1 == frames.size() ? " stop();" : ""))).ShowFrame();
    }
    return movie.End().Finish();
}

// A one-frame movie with a clip "c" (a 20 x 20 square) under the script.
Bytes ClipMovie(const std::string& script) {
    // The sprite's tags place character 1, which the outer movie must therefore define before the
    // sprite; the Rectangle call below does so. Tags() gives the bare tags for embedding, where
    // Finish() gives a whole movie.
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    // Place takes the depth first and the character second: c and d are two instances of sprite 2
    // at depths 1 and 2. Tests that need a second clip with a hidden element of its own use d.
    return TestMovie(100, 100)
        .Rectangle(1, 20, 20, 0xFF0000FF)
        .Sprite(2, 1, sprite)
        .Place(1, 2, 10, 10, "c")
        .Place(2, 2, 40, 10, "d")
        .Tag(12, Script(script + " stop();"))
        .ShowFrame()
        .End()
        .Finish();
}

// Sends an event as the middleware does: UTF-16 texts.
int Send(Session& s, const std::vector<std::u16string>& texts) {
    // The list points into the caller's strings and copies no text, so they must live until
    // FI_SendEvent returns. Braced texts written in the call do, as temporaries last to the end of
    // the full expression.
    std::vector<FI_Text> list;
    for (const std::u16string& t : texts) {
        // The length counts UTF-16 units, not bytes and without a terminator: u"ping" gives 4.
        list.push_back(FI_Text{t.data(), 2, uint32_t(t.size())});
    }
    // The first text is the event's name and the rest become the listener's arguments. The tests
    // below rely on three answers: 1 when a listener takes the event, 0 when none does, and 6
    // while no script has touched ExtendedEvents yet.
    return FI_SendEvent(s.core, int(list.size()), list.data());
}

// Ends with a semicolon so that more script can be appended directly. An argument the event does
// not carry prints as "undefined", which lets a test see how many texts arrived.
const char* const kListener = "var l = {}; l.onEvent = function (a, b) { trace(\"ping \" + a + \" \" + b); };";

// Each frame moves the player one state on: frame 1 makes the listener object but touches no
// event, frame 2 merely reads ExtendedEvents.ping, frame 3 adds the listener. The sends between
// the steps probe each state, so adding or dropping a Step shifts every later expectation.
TEST(SwfHooksTest, EventsAnswerSixBeforeEnablingThenNoListenerThenDelivered) {
    Session s;
    ASSERT_EQ(s.Load(FramesMovie({kListener, "var slot = ExtendedEvents.ping;", "ExtendedEvents.ping.addListener(l);"})),
              1);
    EXPECT_EQ(Send(s, {u"ping"}), 0);  // before the movie is initialised
    s.Step();
    EXPECT_EQ(Send(s, {u"ping"}), 6);
    // Reading the slot in frame 2 is enough to register the name with the host; no listener is
    // needed for it.
    const Lines enabled = s.StepLines();
    EXPECT_EQ(Matching(enabled, "PC_SI_RegisterForEvent"), Lines{"PC_SI_RegisterForEvent \"ping\""});
    EXPECT_EQ(Send(s, {u"ping"}), 0);  // known, no listener
    s.Step();
    EXPECT_EQ(Send(s, {u"PING"}), 0);  // letter case counts
    // The answer 1 comes at once, while the listener's trace is looked for among the lines of the
    // next step. The step after that must show none, or the event would have been kept.
    EXPECT_EQ(Send(s, {u"ping", u"a", u"b"}), 1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace ping a b"});
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{});  // delivered once
}

// The flags 0x501 lack the bit 0x10 that the Startup cases below tie to extended events. The
// script does use ExtendedEvents, yet the answer is 0 and not 6: 6 is for a player that has the
// feature but has not enabled it.
TEST(SwfHooksTest, ExtendedEventsOffAnswerZero) {
    Session s(0x501);
    ASSERT_EQ(s.Load(FramesMovie({std::string(kListener) + "ExtendedEvents.ping.addListener(l);"})), 1);
    s.Step();
    EXPECT_EQ(Send(s, {u"ping"}), 0);
}

TEST(SwfHooksTest, ListenersCountOnceAndTheLastRemovalDropsTheEvent) {
    Session s;
    // Adding l a second time answers true but must not store it twice; the single "ping" line
    // further down proves that. The number 5 is no object and is turned down with false. Frame 2
    // then removes l, tries l again, which gives false, and removes m, which empties the list.
    ASSERT_EQ(s.Load(FramesMovie({std::string(kListener) +
                                  "var m = {}; m.onEvent = function (a) { trace(\"m \" + a); };"
                                  "trace(ExtendedEvents.ping.addListener(l));"
                                  "trace(ExtendedEvents.ping.addListener(l));"
                                  "trace(ExtendedEvents.ping.addListener(m));"
                                  "trace(ExtendedEvents.ping.addListener(5));",
                                  "trace(ExtendedEvents.ping.removeListener(l));"
                                  "trace(ExtendedEvents.ping.removeListener(l));"
                                  "trace(ExtendedEvents.ping.removeListener(m));"})),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{"trace true", "trace true", "trace true", "trace false"}));
    // Sent before frame 2 runs, so both listeners are still present. Their traces come ahead of
    // the removal results in the same step, which shows that waiting events are heard before the
    // frame's script. Only "x" is passed, so l prints its second argument as undefined.
    EXPECT_EQ(Send(s, {u"ping", u"x"}), 1);
    const Lines first = s.StepLines();
    // One call per listener, in the order they were added.
    EXPECT_EQ(Matching(first, "trace "), (Lines{"trace ping x undefined", "trace m x", "trace true", "trace false",
                                               "trace true"}));
    EXPECT_EQ(Matching(first, "PC_SI_UnregisterEvent"), Lines{"PC_SI_UnregisterEvent \"ping\""});
    // The answer is 0 rather than 6: dropping the last event does not take the player back to the
    // state before enabling.
    EXPECT_EQ(Send(s, {u"ping"}), 0);
}

// A movie cannot replace an event's object nor its two functions: another
// movie's listener still hears the event.
TEST(SwfHooksTest, EventSlotsAndTheirFunctionsAreReadOnlyToScripts) {
    Session s;
    // The listener is added before the assignments, so it would fall silent if any of them took
    // effect. The plain object o is the control: its x goes from 1 to 2, so ordinary assignment
    // works and the protection belongs to the event slots.
    ASSERT_EQ(s.Load(FramesMovie({std::string(kListener) +
                                  "ExtendedEvents.ping.addListener(l);"
                                  "ExtendedEvents.ping.addListener = 5; ExtendedEvents.ping.removeListener = 5;"
                                  "ExtendedEvents.ping = 5;"
                                  "trace(typeof ExtendedEvents.ping); trace(typeof ExtendedEvents.ping.addListener);"
                                  "trace(typeof ExtendedEvents.ping.removeListener);"
                                  "var o = {}; o.x = 1; o.x = 2; trace(o.x);"})),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "),
              (Lines{"trace object", "trace function", "trace function", "trace 2"}));
    EXPECT_EQ(Send(s, {u"ping", u"a"}), 1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace ping a undefined"});
}

TEST(SwfHooksTest, StartupOnlyUnderBothFlagsAfterFrameOnesActions) {
    // The listener is added by frame 1 itself and still hears Startup, since that event follows
    // the frame's actions: "frame 1" is traced first. Neither event carries arguments, hence
    // "heard undefined".
    const std::string script =
        "var l = {}; l.onEvent = function (a) { trace(\"heard \" + a); };"
        "ExtendedEvents.Startup.addListener(l); ExtendedEvents.Shutdown.addListener(l); trace(\"frame 1\");";
    struct Case {
        uint32_t flags;
        Lines startup, shutdown;
    };
    // The flags differ in two bits: 0x10 goes with extended events and 0x40 with Startup and
    // Shutdown. 0x551 has both, 0x511 lacks 0x40 and 0x541 lacks 0x10. In the last case
    // ExtendedEvents is missing, but ActionScript passes over calls on undefined, so "frame 1" is
    // still traced.
    const Case cases[] = {
        {0x551, {"trace frame 1", "trace heard undefined"}, {"trace heard undefined"}},
        {0x511, {"trace frame 1"}, {}},
        {0x541, {"trace frame 1"}, {}},  // no extended events
    };
    for (const Case& c : cases) {
        // The flags appear in a failure message in decimal: 0x551 as 1361, 0x511 as 1297, 0x541 as
        // 1345.
        SCOPED_TRACE(c.flags);
        Session s(c.flags);
        ASSERT_EQ(s.Load(FramesMovie({script})), 1);
        EXPECT_EQ(Matching(s.StepLines(), "trace "), c.startup);
        // A second step traces nothing, so Startup is sent once and not with each frame.
        EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{});
        // Clears what the steps recorded, so that the lines taken below come from destroying the
        // player.
        s.host.lines.clear();
        FI_DestroyPlayer(s.core);
        // The player no longer exists after the call above; the session must not keep a pointer to
        // it.
        s.core = nullptr;
        EXPECT_EQ(Matching(s.host.TakeLines(), "trace "), c.shutdown);
    }
}

TEST(SwfHooksTest, VersionAndCapabilities) {
    Session s;
    // Recording is off during the sound setup so that its call-outs stay out of the log. The setup
    // comes before Load, so the types are in place when the movie reads its capabilities.
    s.host.recording = false;
    const char* const mime[] = {"audio/vesk"};
    FI_SetupDeviceSound(s.core, 1, mime, 1);
    s.host.recording = true;
    ASSERT_EQ(s.Load(FramesMovie({"var k = System.capabilities;"
                                  "trace($version); trace(k.version); trace(k.os); trace(k.audioMIMETypes);"
                                  "trace(k.hasDataLoading + \" \" + k.hasMouse + \" \" + k.hasMappableSoftKeys + \" \""
                                  " + k.has4WayKeyAS);"
                                  "trace(k.hasEmail + \" \" + k.hasSMS + \" \" + k.hasMMS + \" \" + k.hasMFI + \" \""
                                  " + k.hasCMIDI + \" \" + k.hasMIDI + \" \" + k.hasSMAF + \" \" + k.hasMP3);"
                                  "trace(k.softKeyCount + \" \" + k.language);"
                                  "trace(_capLoadData + \" \" + _capMouse + \" \" + _capMappableSoftKeys + \" \" +"
                                  " _cap4WayKeyAS);"
                                  "trace(_capEmail + _capSMS + _capMMS + _capStylus + _capMFI + _capCMIDI + _capMIDI +"
                                  " _capSMAF + _capMP3 + _capStreamSound + _capCompoundSound);"})),
              1);
    // The type audio/vesk shows in audioMIMETypes yet sets none of the format flags. softKeyCount
    // and language are not provided, so they read as undefined. The last line adds eleven _cap
    // variables and expects the number 0; a text among them would turn the sum into joined text.
    EXPECT_EQ(Matching(s.StepLines(), "trace "),
              (Lines{"trace VESK 2,1,0,2558", "trace VESK 2,1,0,2558", "trace Wii", "trace audio/vesk",
                     "trace true true true true", "trace false false false false false false false false",
                     "trace undefined undefined", "trace 1 1 1 1", "trace 0"}));
}

TEST(SwfHooksTest, DeviceSoundTypesByName) {
    struct Case {
        const char* mime;
        uint32_t id;
        uint32_t audio;  // capability bits afterwards
    };
    // The ids do not depend on letter case, as the upper-case MIDI row shows. The five general
    // formats each set a bit of their own (1, 2, 4, 8, 16), while audio/vesk sets none.
    const Case cases[] = {
        {"audio/vesk", 0x82000000, 0},       {"AUDIO/X-MIDI", 0x80020000, 4}, {"audio/x-mfi-sharp", 0x80010071, 1},
        {"audio/x-cmidi", 0x80030000, 2},    {"application/vnd.smaf-7", 0x80040007, 8},
        {"audio/mp3", 0x80050000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        // A new session for each row keeps the types and capability bits of earlier rows from
        // adding up.
        Session s;
        const char* const names[] = {c.mime};
        FI_SetupDeviceSound(s.core, 1, names, 1);
        PlatformPlayer* player = s.core->player;
        // An ASSERT, because the next check reads element 0 and must not run on an empty list.
        ASSERT_EQ(player->soundMixer.Types().size(), 1u);
        EXPECT_EQ(player->soundMixer.Types()[0], c.id);
        EXPECT_EQ(player->audioCapabilities, c.audio);
    }
}

// The tween call-out's line, or empty when no tween was made.
std::string TweenLine(const std::string& construction) {
    // The movie comes from ClipMovie, so the construction text may name the clips c and d. Should
    // several tweens be made, the first one's line is returned.
    Session s;
    EXPECT_EQ(s.Load(ClipMovie("var t = " + construction + ";")), 1);
    const Lines made = Matching(s.StepLines(), "PC_SI_CreateVeskTween");
    return made.empty() ? "" : made[0];
}

TEST(SwfHooksTest, TweenArgumentsAreCheckedInOrder) {
    struct Case {
        const char* arguments;
        bool made;
    };
    // The first row is the valid call and each later row changes one thing in it, so a refusal can
    // be put down to that one change. The arguments run clip, property, ease, five numbers, loop
    // flag, completion text. Division by zero in ActionScript gives NaN for 0 / 0 and infinity for
    // 1 / 0, without an error.
    const Case cases[] = {
        {"c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\"", true},
        {"c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false", false},             // nine arguments
        {"c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\", 1", false},    // eleven
        {"c, \"_x\", \"EaseNone\", 0 / 0, 100, 1, 0, 0, false, \"\"", false},   // NaN begin
        {"c, \"_x\", \"EaseNone\", 0, 1 / 0, 1, 0, 0, false, \"\"", false},     // infinite end
        {"c, \"_x\", \"EaseNone\", 0, 100, \"1\", 0, 0, false, \"\"", false},   // a string duration
        {"{}, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\"", false},      // not a clip
        {"c, \"\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\"", false},         // no property
        {"c, \"_x\", \"\", 0, 100, 1, 0, 0, false, \"\"", false},               // no ease
        {"c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, 0, \"\"", false},           // loop not a boolean
        {"c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, 7", false},          // completion not a string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Both names must behave alike, so the eleven rows make twenty-two movies, each in a
        // session of its own.
        for (const char* constructor : {"vesk.utils.Tween", "VeskTween"}) {
            const std::string line = TweenLine(std::string("new ") + constructor + "(" + c.arguments + ")");
            EXPECT_EQ(!line.empty(), c.made) << line;
        }
    }
    // Without new nothing is made.
    EXPECT_EQ(TweenLine("vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\")"), "");
    // The call-out takes the five numbers in the order the class does.
    const std::string line = TweenLine("new vesk.utils.Tween(c, \"_alpha\", \"EaseBezier\", 1, 2, 3, 4, 5, true, \"done\")");
    // The values 1 to 5 are all different, so two swapped numbers would show. The search is for a
    // part of the line because the hidden element's name stands before it and varies between runs.
    EXPECT_NE(line.find("\"_alpha\" \"EaseBezier\" 1 2 3 4 5 true \"done\""), std::string::npos) << line;
}

TEST(SwfHooksTest, TweenObjectsAnswerTheirNameAndEndLoopingTweens) {
    Session s;
    // Both tweens sit on c and differ in their loop flag. Each variable holds the sole reference
    // to its tween, so setting it to null ends the object at once; the trace after each assignment
    // marks whether call-outs came before it.
    ASSERT_EQ(s.Load(ClipMovie("var once = new vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 100, 1, 0, 0, false, \"\");"
                               "var loop = new vesk.utils.Tween(c, \"_y\", \"EaseNone\", 0, 100, 1, 0, 0, true, \"\");"
                               "trace(once.toString()); trace(once.valueOf() == once);"
                               "once = null; trace(\"once gone\"); loop = null; trace(\"loop gone\");")),
              1);
    const Lines lines = s.StepLines();
    Lines seen;
    for (const std::string& line : lines) {
        if (line.rfind("trace ", 0) == 0 || line.rfind("PC_SI_DestroyVeskTween", 0) == 0 ||
            line.rfind("PC_SI_UnregisterHiddenMovieElement", 0) == 0 ||
            line.rfind("PC_SI_RegisterHiddenMovieElement", 0) == 0) {
            // Cuts the line at " -> " to compare the call without what the log adds after it. A
            // line without that mark is kept whole, since find then gives npos.
            seen.push_back(line.substr(0, line.find(" -> ")));
        }
    }
    // One hidden element for the clip, reused by its second tween; only the looping tween ends with its object.
    ASSERT_EQ(seen.size(), 8u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("PC_SI_RegisterHiddenMovieElement clip", 0), 0u);
    // The second tween registers the very same element again instead of getting a new name.
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], "trace [object VeskTween]");
    EXPECT_EQ(seen[3], "trace true");
    EXPECT_EQ(seen[4], "trace once gone");
    // Nothing stands between "trace true" and "once gone", so the one-shot tween went without a
    // call-out. For the looping one the element is unregistered first and the tween destroyed
    // after it, both before "loop gone".
    EXPECT_EQ(seen[5].rfind("PC_SI_UnregisterHiddenMovieElement #", 0), 0u);
    EXPECT_EQ(seen[5].substr(seen[5].size() - 6), " false");
    EXPECT_EQ(seen[6].rfind("PC_SI_DestroyVeskTween \"Vesk", 0), 0u);
    EXPECT_EQ(seen[6].substr(seen[6].size() - 4), "\"_y\"");
    EXPECT_EQ(seen[7], "trace loop gone");
}

// Looping tweens on three clips, made interleaved: an object that goes ends
// its own; clips the tags remove end theirs, each clip's in the order they
// were made, the clips in the order they go; a one-shot tween has nothing to
// end. The call-outs name each tween's clip by its hidden element.
TEST(SwfHooksTest, TweensEndWithTheirObjectsAndClipsInOrder) {
    const Bytes sprite = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    // T fixes the arguments that do not matter here, leaving clip, property and loop flag. The
    // tweens a, f, g and h stay referenced after frame 1, so what ends a, f and g in frame 2 is
    // the removal of their clips and not the loss of their objects.
    const std::string make =
        "function T(clip, p, loop) { return new vesk.utils.Tween(clip, p, \"EaseNone\", 0, 100, 1, 0, 0, loop, \"\"); }"
        "var a = T(c, \"_x\", true); var b = T(d, \"_x\", true); var f = T(c, \"_y\", true);"
        "var g = T(d, \"_y\", true); var h = T(e, \"_x\", true); var o = T(c, \"_alpha\", false);"
        "b = null; trace(\"b gone\");";
    Session s;
    // Frame 2 removes depth 2 (d) before depth 1 (c), against the order of placing, so the
    // expected order can come only from the removals. The clip e stays, which leaves h to end
    // through its variable.
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Rectangle(1, 20, 20, 0xFF0000FF)
                         .Sprite(2, 1, sprite)
                         .Place(1, 2, 0, 0, "c")
                         .Place(2, 2, 0, 0, "d")
                         .Place(3, 2, 0, 0, "e")
                         .Tag(12, Script(make))
                         .ShowFrame()
                         .Remove(2)
                         .Remove(1)
                         .Tag(12, Script("trace(\"frame 2\"); h = null; trace(\"h gone\"); stop();"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // One step per frame. The lists are joined in that order because the expectation below spans
    // both frames.
    Lines lines = s.StepLines();
    const Lines second = s.StepLines();
    lines.insert(lines.end(), second.begin(), second.end());
    // The hidden names in the order made: c, d, c, d, e, c.
    const char* const clips = "cdcdec";
    // Pairs each quoted hidden name with its clip's letter. The names come from a counter shared
    // by the whole process, so their numbers depend on the tests run earlier and cannot be written
    // into the expectation.
    std::vector<std::pair<std::string, char>> names;
    Lines seen;
    for (const std::string& line : lines) {
        // The limit of six keeps the index within the letters of clips; the final size check then
        // catches a missing tween.
        if (line.rfind("PC_SI_CreateVeskTween \"", 0) == 0 && names.size() < 6) {
            // "PC_SI_CreateVeskTween " is 22 characters long, so the opening quote is at 22 and
            // the search for the closing one starts at 23. For "Vesk0" it is at 28, and 28 - 22 +
            // 1 = 7 characters keep both quotes.
            names.emplace_back(line.substr(22, line.find('"', 23) - 22 + 1), clips[names.size()]);
        } else if (line.rfind("PC_SI_DestroyVeskTween \"", 0) == 0) {
            std::string named = line.substr(0, line.find(" -> "));
            for (const auto& [name, clip] : names) {
                // The destroy call's name is one letter longer, so its quote is at 23. Comparing
                // with the quotes included keeps "Vesk1" from matching the start of "Vesk10". The
                // clip c is listed three times under one name, so the first match is enough.
                if (named.compare(23, name.size(), name) == 0) {
                    named.replace(23, name.size(), std::string(1, clip));
                    break;
                }
            }
            seen.push_back(named);
        } else if (line.rfind("trace ", 0) == 0) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(seen, (Lines{"PC_SI_DestroyVeskTween d \"_x\"", "trace b gone", "PC_SI_DestroyVeskTween d \"_y\"",
                           "PC_SI_DestroyVeskTween c \"_x\"", "PC_SI_DestroyVeskTween c \"_y\"", "trace frame 2",
                           "PC_SI_DestroyVeskTween e \"_x\"", "trace h gone"}));
}

TEST(SwfHooksTest, HiddenNamesCountFromZeroInAFreshProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process: the counter starts again
    // The body runs in the child process, where a failed check would not reach the parent, so the
    // result travels as the exit code. The third tween is on c again and must reuse "Vesk0" rather
    // than take "Vesk2".
    EXPECT_EXIT(
        {
            Session s;
            s.Load(ClipMovie("new vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 1, 1, 0, 0, false, \"\");"
                             "new vesk.utils.Tween(d, \"_x\", \"EaseNone\", 0, 1, 1, 0, 0, false, \"\");"
                             "new vesk.utils.Tween(c, \"_y\", \"EaseNone\", 0, 1, 1, 0, 0, false, \"\");"));
            const Lines made = Matching(s.StepLines(), "PC_SI_CreateVeskTween");
            const bool ok = made.size() == 3 && made[0].rfind("PC_SI_CreateVeskTween \"Vesk0\"", 0) == 0 &&
                            made[1].rfind("PC_SI_CreateVeskTween \"Vesk1\"", 0) == 0 &&
                            made[2].rfind("PC_SI_CreateVeskTween \"Vesk0\"", 0) == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SwfHooksTest, LocalizerTakesStringArgumentsOnly) {
    Session s;
    // One argument that is not a string spoils the whole call: the 5 gives undefined and not the
    // text without it. An empty or absent id does the same. The host used here answers with the id
    // and the arguments joined by spaces.
    ASSERT_EQ(s.Load(FramesMovie({"var L = vesk.utils.Localizer;"
                                  "trace(L.getText(\"hello\", \"a\", \"b\")); trace(L.getText(\"hello\", 5));"
                                  "trace(L.getText(\"\")); trace(L.getText()); trace(L.getText(\"id\"));"})),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "),
              (Lines{"trace hello a b", "trace undefined", "trace undefined", "trace undefined", "trace id"}));
}

// Builds the arguments a1 to a64 and the matching answer side by side. In the second call a number
// stands in 65th place; if it were looked at, the answer would be undefined, as in the test above.
TEST(SwfHooksTest, LocalizerTakesTheFirstSixtyFourFurtherArguments) {
    std::string strings, expected = "trace hello";
    for (int i = 1; i <= 64; ++i) {
        strings += ", \"a" + std::to_string(i) + "\"";
        expected += " a" + std::to_string(i);
    }
    Session s;
    // The 65th is not taken, so neither its text nor its type matters.
    ASSERT_EQ(s.Load(FramesMovie({"var L = vesk.utils.Localizer;"
                                  "trace(L.getText(\"hello\"" + strings + ", \"a65\"));"
                                  "trace(L.getText(\"hello\"" + strings + ", 5));"})),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{expected, expected}));
}

}  // namespace

namespace {

// Globals, because the call-out below is a lambda without captures and has no other way to hand
// its results back. -1 is neither expected answer, so a call-out that never runs fails the test.
int g_nestedBackground = -1;
int g_nestedSend = -1;

TEST(SwfHooksTest, BackgroundColourAnswersInsideACallOutWhereOtherEntriesRefuse) {
    Session s;
    // A copy, so the session's own table stays unchanged and can be set again afterwards.
    SI_CalloutTable table = s.host.Table();
    table.SI_GetPlatform = [](PC_Object* handle, char* out) {
        uint8_t colour[4] = {};
        g_nestedBackground = FI_GetBackgroundColor(handle, colour);
        const std::u16string name = u"ping";
        const FI_Text text{name.data(), 2, uint32_t(name.size())};
        g_nestedSend = FI_SendEvent(handle, 1, &text);
        std::strcpy(out, "Wii");
        return 1;
    };
    SI_SetCalloutTable(&table);
    ASSERT_EQ(s.Load(FramesMovie({"var slot = ExtendedEvents.ping;"})), 1);
    s.Step();  // the capabilities ask for the platform
    // Put back before the test ends: locals are destroyed in reverse order, so table goes before
    // the session that is still to be torn down.
    SI_SetCalloutTable(&s.host.Table());
    EXPECT_EQ(g_nestedBackground, 1);
    EXPECT_EQ(g_nestedSend, 0);  // nested: refused
    EXPECT_FALSE(FI_IsInsideFI_Func(s.core));  // the guard is left again
}

// The host may fill the platform buffer to its end: 127 characters and a zero.
TEST(SwfHooksTest, APlatformNameOfTheLongestLengthReachesTheMovieWhole) {
    Session s;
    SI_CalloutTable table = s.host.Table();
    table.SI_GetPlatform = [](PC_Object*, char* out) {
        // Fills indexes 0 to 126 and puts the zero at 127, using 128 bytes in all.
        std::memset(out, 'P', 127);
        out[127] = 0;
        return 1;
    };
    SI_SetCalloutTable(&table);
    // Reads the platform by two routes, the fscommand2 call that stores it in p and
    // System.capabilities.os. Both lengths must be 127, so neither route may cut the text or lose
    // its end, and the comparison shows that both give the same text.
    ASSERT_EQ(s.Load(FramesMovie({"fscommand2(\"getplatform\", \"p\");"
                                  "trace(p.length + \" \" + System.capabilities.os.length);"
                                  "trace(p == System.capabilities.os);"})),
              1);
    // The script runs within this step, so the changed table must stay set until the lines are
    // taken.
    const Lines lines = Matching(s.StepLines(), "trace ");
    SI_SetCalloutTable(&s.host.Table());
    EXPECT_EQ(lines, (Lines{"trace 127 127", "trace true"}));
}

}  // namespace
