// The platform layer: fscommand2's table, fscommand, errors, texts and URL
// encoding, number conversion, gradient textures and the bit buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/swf/CDeviceSoundMixer.h"
#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/PlatformEDevice.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/StringConverter.h"
#include "platform/swf/URLStreams.h"
#include "platform/swf/script/ScriptObject.h"
#include "platform/vorn/VornJpeg.h"
#include "tests/platform/swf/SwfSession.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swftest::Bytes;
using swftest::Matching;
using swftest::Session;
using swftest::TestMovie;
using Lines = std::vector<std::string>;

Bytes ScriptMovie(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source + " stop();", block, message)) << message;
    return TestMovie().Tag(12, block).ShowFrame().End().Finish();
}

TEST(SwfPlatformTest, InputTextTypeSetsTheRestrictionOfTextsShowingTheVariable) {
    Bytes block;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("stop();", block, message)) << message;
    const Bytes inner = TestMovie().Place(1, 6).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .EditText(5, 50, 10, 0, 8, "", 0xFFFFFFFF, "/:score")
                         .EditText(6, 50, 10, 0, 8, "", 0xFFFFFFFF, "total")
                         .Sprite(7, 1, inner)
                         .Place(1, 5)
                         .Place(2, 7, 0, 0, "menu")
                         .Tag(12, block)
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    s.Step();
    PlatformPlayer* player = s.core->player;
    SObject* score = player->Root()->DisplayList().at(0);
    SObject* total = player->Root()->DisplayList().at(1)->thread->DisplayList().at(0);
    struct Row {
        const char* variable;
        const char* type;
        int result;
        uint32_t score, total;
    };
    // In order: each row starts from the restrictions the rows before left.
    const Row rows[] = {
        {"score", "numeric", 1, 0x100000, 0},
        {"_root.SCORE", "Latin", 1, 0x800000, 0},  // replaced, not added
        {"total", "AlphaNumeric", 1, 0x800000, 0x400000},
        {"/:score", "NoRestriction", 1, 0, 0x400000},
        {"nothing", "Alpha", 0, 0, 0x400000},
        {"total", "Klingon", 0, 0, 0x400000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.variable) + " " + row.type);
        swf::Vector<swf::String> texts{swf::Allocator<swf::String>(player->Context())};
        for (const char* t : {"setinputtexttype", row.variable, row.type}) {
            texts.emplace_back(t, swf::Allocator<char>(player->Context()));
        }
        EXPECT_EQ(player->FsCommand2(texts, nullptr), row.result);
        EXPECT_EQ(score->inputRestriction, row.score);
        EXPECT_EQ(total->inputRestriction, row.total);
    }
}

// Siblings take no room in the walk: 33 clips side by side, each showing
// the variable, all get the restriction and the player plays on.
TEST(SwfPlatformTest, InputTextTypeWalksThirtyThreeSiblingClips) {
    constexpr int Clips = 33;
    TestMovie movie;
    movie.EditText(5, 50, 10, 0, 8, "", 0xFFFFFFFF, "score")
        .Sprite(7, 1, TestMovie().Place(1, 5).ShowFrame().End().Tags());
    for (int depth = 1; depth <= Clips; ++depth) {
        movie.Place(uint16_t(depth), 7);
    }
    Bytes block;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("trace(fscommand2(\"setinputtexttype\", \"score\", \"Numeric\")); stop();", block,
                                   message))
        << message;
    Session s;
    ASSERT_EQ(s.Load(movie.Tag(12, block).ShowFrame().End().Finish()), 1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace 1"});
    EXPECT_TRUE(s.host.errors.empty());
    EXPECT_FALSE(s.core->player->stopped);
    const swf::Vector<SObject*>& clips = s.core->player->Root()->DisplayList();
    ASSERT_EQ(clips.size(), std::size_t(Clips));
    for (const SObject* clip : clips) {
        ASSERT_NE(clip->thread, nullptr);
        ASSERT_EQ(clip->thread->DisplayList().size(), 1u);
        EXPECT_EQ(clip->thread->DisplayList().at(0)->inputRestriction, 0x100000u);
    }
    EXPECT_EQ(s.Step(), 0);
}

// Nesting does take room: the root and 31 clips inside each other are
// walked to the bottom; one level more reports error 2, which stops the
// player. (Movies nest only half as deep; the chain is built by hand.)
TEST(SwfPlatformTest, InputTextTypeWalkStopsBelowThirtyTwoLevels) {
    Bytes block;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("stop();", block, message)) << message;
    for (int levels : {32, 33}) {
        SCOPED_TRACE(levels);
        Session s;
        ASSERT_EQ(s.Load(TestMovie().EditText(5, 50, 10, 0, 8, "", 0xFFFFFFFF, "deep").Tag(12, block).ShowFrame().End().Finish()),
                  1);
        s.Step();
        PlatformPlayer* player = s.core->player;
        ScriptThread* parent = player->Root();
        for (int level = 1; level < levels; ++level) {
            SObject* o = player->NewObject();
            ASSERT_NE(o, nullptr);
            o->depth = 1;
            parent->Place(o);
            o->thread = player->NewThread(o, nullptr, 0, 0, level);
            o->thread->parent = parent;
            parent = o->thread;
        }
        SObject* text = player->NewObject();
        ASSERT_NE(text, nullptr);
        text->depth = 1;
        text->character = player->FindCharacter(0, 5);
        ASSERT_NE(text->character, nullptr);
        parent->Place(text);
        swf::Vector<swf::String> texts{swf::Allocator<swf::String>(player->Context())};
        for (const char* t : {"setinputtexttype", "deep", "Numeric"}) {
            texts.emplace_back(t, swf::Allocator<char>(player->Context()));
        }
        const bool deeper = levels > 32;
        EXPECT_EQ(player->FsCommand2(texts, nullptr), deeper ? 0 : 1);
        EXPECT_EQ(text->inputRestriction, deeper ? 0u : 0x100000u);
        EXPECT_EQ(player->stopped, deeper);
        EXPECT_EQ(s.host.errors, deeper ? std::vector<int>{2} : std::vector<int>{});
    }
}

TEST(SwfPlatformTest, EveryFsCommand2Row) {
    struct Row {
        const char* call;  // fscommand2's arguments
        int result;
    };
    // In this order: the vibration rows depend on the ones before.
    const Row rows[] = {
        {"\"escape\", \"a b%\", \"esc\"", 1},
        {"\"UNESCAPE\", \"%4a%4B%2\", \"une\"", 1},
        {"\"unescape\", \"%\", \"pct\"", 1},
        {"\"escape\", \"x\"", 0},
        {"\"get\", \"x\"", -1},
        {"\"get\", \"x\", \"\"", -1},
        {"\"send\", \"only\"", -1},
        {"\"send\", \"a\", \"b\"", 1},
        {"\"set\", \"a\", \"b\"", 1},
        {"\"getkeypressduration\"", 0},
        {"\"GetPlatform\", \"plat\"", 0},
        {"\"getplatform\", \"box:held\"", 0},        // stored in the clip the path names
        {"\"getplatform\", \"nowhere:lost\"", -1},   // a path that names no clip
        {"\"setfocusrectcolor\", 300, -5, 128", 1},
        {"\"setfocusrectcolor\", \"red\", 1, 2", -1},
        {"\"setfocusrectcolor\", 1, 2", -1},
        {"\"setinputtexttype\", \"v\", \"Numeric\"", 0},
        {"\"setinputtexttype\", \"v\", \"Klingon\"", 0},
        {"\"startvibrate\", 1, 2, 3", 0},
        {"\"startvibrate\"", 1},
        {"\"stopvibrate\"", -1},
        {"\"stopvibrate\"", 0},
        {"\"quit\"", -1},
        {"\"resetsoftkeys\"", -1},
        {"\"setsoftkeys\", \"a\", \"b\"", -1},
        {"\"setvars\", \"a\"", -1},
        {"\"getvars\", \"a\"", -1},
        {"\"fullscreen\", \"true\"", -1},
        {"\"extendbacklightduration\", 500", -1},
        {"\"getbatterylevel\"", -1},
        {"\"getmaxbatterylevel\"", -1},
        {"\"getvolumelevel\"", -1},
        {"\"getmaxvolumelevel\"", -1},
        {"\"getpowersource\"", -1},
        {"\"getsoftkeylocation\"", -1},
        {"\"getsignallevel\"", -1},
        {"\"getmaxsignallevel\"", -1},
        {"\"getnetworkstatus\"", -1},
        {"\"getnetworkconnectstatus\"", -1},
        {"\"getnetworkgeneration\"", -1},
        {"\"getnetworkrequeststatus\"", -1},
        {"\"getnetworkname\", \"n\"", -1},
        {"\"getnetworkconnectionname\", \"n\"", -1},
        {"\"getmobilecarriercode\", \"n\"", -1},
        {"\"getmobilenetworkcode\", \"n\"", -1},
        {"\"getdevice\", \"n\"", -1},
        {"\"getdeviceid\", \"n\"", -1},
        {"\"getlanguage\", \"n\"", -1},
        {"\"getcallerinfo\"", -1},
        {"\"getfreeplayermemory\"", -1},
        {"\"getdateday\"", -1},
        {"\"getdatemonth\"", -1},
        {"\"getdateweekday\"", -1},
        {"\"getdateyear\"", -1},
        {"\"gettimehours\"", -1},
        {"\"gettimeminutes\"", -1},
        {"\"gettimeseconds\"", -1},
        {"\"gettimezoneoffset\"", -1},
        {"\"getlocalelongdate\", \"n\"", -1},
        {"\"getlocaleshortdate\", \"n\"", -1},
        {"\"getlocaletime\", \"n\"", -1},
        {"\"getactionscripttime\"", -1},
        {"\"getframetime\"", -1},
        {"\"getjpegdecodingtime\"", -1},
        {"\"getrenderingtime\"", -1},
        {"\"gettotalplayermemory\"", -1},
        {"\"setquality\", \"high\"", -1},
        {"\"retrievefocus\"", -1},
        {"\"savefocus\"", -1},
        {"\"nosuchcommand\"", -1},
        {"\"escapes\", \"a\", \"b\"", -1},
        {"\"sent\", \"a\", \"b\"", -1},  // the length of "send" and "quit"
        {"\"sen\", \"a\", \"b\"", -1},
    };
    std::string script = "_root.createEmptyMovieClip(\"box\", 1);";
    Lines expected;
    for (const Row& row : rows) {
        script += std::string("trace(fscommand2(") + row.call + "));";
        expected.push_back("trace " + std::to_string(row.result));
    }
    script += "trace(esc); trace(une); trace(pct); trace(plat); trace(box.held); trace(held); trace(lost);";
    for (const char* value : {"a%20b%25", "JK%2", "%", "Wii", "Wii", "undefined", "undefined"}) {
        expected.push_back(std::string("trace ") + value);
    }
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie(script)), 1);
    const Lines lines = s.StepLines();
    EXPECT_EQ(Matching(lines, "trace "), expected);
    // Only the well-formed "send" and "set" reach the bridge.
    EXPECT_EQ(Matching(lines, "PC_SI_Send"), Lines{"PC_SI_Send \"a\" \"b\""});
    EXPECT_EQ(Matching(lines, "PC_SI_Set"), Lines{"PC_SI_Set \"a\" \"b\""});
    EXPECT_EQ(Matching(lines, "PC_SI_Get "), Lines{});
    const uint8_t* focus = s.core->player->focusRectColor;
    EXPECT_EQ((std::vector<int>{focus[0], focus[1], focus[2]}), (std::vector<int>{255, 0, 128}));
}

// UTF-16 texts reach the bridge each with its own units and length (one a
// pair of surrogates), the texts side by side in one call.
TEST(SwfPlatformTest, FsCommand2SendWidensEveryText) {
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("fscommand2(\"send\", \"a\xC3\xA9\", \"\xF0\x9F\x98\x80" "b\", "
                                 "\"\xE6\x97\xA5\xE6\x9C\xAC" "c\", \"\");")),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_Send"), Lines{"PC_SI_Send \"a?\" \"??b\" \"??c\" \"\""});
}

// Many texts, and long ones, reach the bridge whole too: up to eight texts
// with the name the call keeps them on the stack, more in a list. A number
// argument reaches it as its text.
TEST(SwfPlatformTest, FsCommand2SendOfManyLongTexts) {
    const std::string longText(300, 'x');
    for (int arguments : {7, 8, 9}) {
        SCOPED_TRACE(arguments);
        std::string call = "fscommand2(\"send\"";
        std::string expected = "PC_SI_Send";
        for (int i = 0; i < arguments; ++i) {
            const std::string text = i == 4 ? longText : "t" + std::to_string(i);
            call += i == 2 ? ", 12.5" : ", \"" + text + "\"";
            expected += i == 2 ? " \"12.5\"" : " \"" + text + "\"";
        }
        Session s;
        ASSERT_EQ(s.Load(ScriptMovie(call + ");")), 1);
        EXPECT_EQ(Matching(s.StepLines(), "PC_SI_Send"), Lines{expected});
    }
}

TEST(SwfPlatformTest, FsCommand2BridgeRowsNeedExtendedEvents) {
    Session s(0x501);
    ASSERT_EQ(s.Load(ScriptMovie("trace(fscommand2(\"send\", \"a\", \"b\")); trace(fscommand2(\"set\", \"a\", \"b\"));"
                                 "trace(fscommand2(\"get\", \"a\", \"v\")); trace(fscommand2(\"getkeypressduration\"));")),
              1);
    const Lines lines = s.StepLines();
    EXPECT_EQ(Matching(lines, "trace "), (Lines{"trace -1", "trace -1", "trace -1", "trace -1"}));
    EXPECT_EQ(Matching(lines, "PC_SI_S"), Lines{});
}

// What the host was handed with each "send": event code, key code, and the
// key's character (-1: none; "no key" without key information).
std::vector<std::string> g_sentEvents;

TEST(SwfPlatformTest, KeyHandlersSendTheirKeyAndItsCharacter) {
    Session s;
    SI_CalloutTable table = s.host.Table();
    table.SI_Send = [](PC_Object*, int, const FI_Text*, const FI_PlayerEventInfo* info) {
        std::string line = info == nullptr ? "none" : std::to_string(info->code);
        if (info != nullptr && info->key == nullptr) {
            line += " no key";
        } else if (info != nullptr) {
            line += " " + std::to_string(info->key->code) + " " +
                    (info->key->character != nullptr ? std::to_string(*info->key->character) : "-1");
        }
        g_sentEvents.push_back(line);
        return 1;
    };
    SI_SetCalloutTable(&table);
    g_sentEvents.clear();
    ASSERT_EQ(s.Load(ScriptMovie("var k = {}; k.onKeyDown = function() { fscommand2(\"send\", \"key\", \"down\"); };"
                                 "k.onKeyUp = function() { fscommand2(\"send\", \"key\", \"up\"); };"
                                 "Key.addListener(k); fscommand2(\"send\", \"frame\", \"1\");")),
              1);
    s.Step();
    const uint32_t e = 0xE9;
    uint32_t typed = 0x1F600;
    const FI_KeyInfo character{0, 69, 0, &typed};
    const FI_KeyInfo plain{0, 37, 0, nullptr};
    ASSERT_EQ(FI_OfferKeyEvent(s.core, &character, 16), 1);
    typed = 0;  // the core keeps the character of the offer
    ASSERT_EQ(FI_OfferKeyEvent(s.core, &plain, 17), 1);
    const FI_KeyInfo other{0, 69, 0, &e};
    s.Step();
    ASSERT_EQ(FI_OfferKeyEvent(s.core, &other, 17), 1);
    s.Step();
    SI_SetCalloutTable(&s.host.Table());
    EXPECT_EQ(g_sentEvents, (std::vector<std::string>{"0 no key", "16 69 128512", "17 37 -1", "17 69 233"}));
}

// A key that types what is no character is refused with error 5 and
// reaches no handler; the player goes on.
TEST(SwfPlatformTest, ACharacterKeyTheKeyTableRejectsReportsFive) {
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("var k = {}; k.onKeyDown = function() { trace(\"down \" + Key.getCode()); };"
                                 "Key.addListener(k);")),
              1);
    s.Step();
    for (const uint32_t bad : {0u, 0xD800u, 0xDFFFu, 0x110000u}) {
        SCOPED_TRACE(bad);
        const FI_KeyInfo key{0, 65, 0, &bad};
        EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 16), 0);
    }
    EXPECT_EQ(s.host.errors, (std::vector<int>{5, 5, 5, 5}));
    EXPECT_FALSE(s.core->player->stopped);
    EXPECT_TRUE(Matching(s.StepLines(), "trace ").empty());
    const uint32_t last = 0x10FFFF;
    const FI_KeyInfo key{0, 65, 0, &last};
    EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 16), 1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace down 65"});
}

TEST(SwfPlatformTest, FsCommandUrlsNeverNavigate) {
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("getURL(\"FSCommand:quit\", \"now\"); getURL(\"fscommand:launch\", \"embedded:a,b\");"
                                 "getURL(\"page.html\", \"_self\");")),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_GetURL"), Lines{"PC_SI_GetURL \"page.html\" \"_self\""});
    EXPECT_FALSE(s.core->player->stopped);
}

TEST(SwfPlatformTest, ErrorKindsStopOnOneTwoThreeAndEight) {
    struct Case {
        int kind;
        bool stops;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {8, true}, {4, false}, {5, false},
                          {7, false}, {9, false}, {10, false}, {11, false}, {14, false}};
    // The core's own errors take the same road as the platform's.
    for (bool own : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.kind) + (own ? " (core)" : " (platform)"));
            Session s;
            PlatformPlayer* player = s.core->player;
            EXPECT_FALSE(player->errorHappened);
            own ? player->Fail(c.kind) : player->NotifyError(c.kind);
            EXPECT_TRUE(player->errorHappened);
            EXPECT_EQ(player->stopped, c.stops);
            EXPECT_EQ(s.host.errors, std::vector<int>{c.kind});
            own ? player->Fail(4) : player->NotifyError(4);
            // Once stopped, later errors are not reported.
            EXPECT_EQ(s.host.errors.size(), c.stops ? 1u : 2u);
        }
    }
}

TEST(SwfPlatformTest, EncodeVariablesAndUrlEncode) {
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("")), 1);
    s.Step();
    PlatformPlayer* player = s.core->player;
    swf::script::ActionVM& vm = player->Script();
    swf::script::ScriptObject* vars = vm.NewPlainObject();
    const swf::script::ScriptValue held = vm.Value(vars);
    vars->Set("a", vm.Text("b c"));
    vars->Set("$skip", vm.Text("x"));
    vars->Set("n", vm.Number(5));
    struct Case {
        const char* before;
        bool noQuestionMark;
        const char* after;
    };
    const Case cases[] = {
        {"", false, "?a=b+c&n=5"},
        {"page", false, "page?a=b+c&n=5"},
        {"page?x", false, "page?x&a=b+c&n=5"},
        {"x=1", false, "x=1&a=b+c&n=5"},
        {"", true, "a=b+c&n=5"},
    };
    for (const Case& c : cases) {
        swf::String out(c.before, swf::Allocator<char>(player->Context()));
        EncodeVariables(out, player, vars, 8, c.noQuestionMark);
        EXPECT_EQ(std::string(out.c_str()), c.after);
    }
    swf::String encoded{swf::Allocator<char>(player->Context())};
    UrlEncode(encoded, player, "a b-\xC3\xA9~", 8, false, false);
    EXPECT_EQ(std::string(encoded.c_str()), "a%20b%2D%C3%A9%7E");
}

TEST(SwfPlatformTest, DoubleToLargeIntegerTruncatesAndSaturates) {
    const double two47 = 140737488355328.0;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int64_t expected;
    };
    const Case cases[] = {
        {-1.5, -1},         {1.99, 1},           {0.5, 0},           {-0.9, 0},
        {std::nan(""), 0},  {0.0, 0},            {two47 - 1, 140737488355327},
        {two47, INT64_MAX}, {-two47, INT64_MIN}, {inf, INT64_MAX},   {-inf, INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DoubleTypeToLargeInteger(c.value).Value(), c.expected);
    }
    const LargeInteger minusOne = DoubleTypeToLargeInteger(-1.0);
    EXPECT_EQ(minusOne.low, 0xFFFFFFFFu);  // low word first
    EXPECT_EQ(minusOne.high, -1);
}

TEST(SwfPlatformTest, ConversionsBetweenEncodings) {
    Session s;
    PlatformPlayer* player = s.core->player;
    const FI_Text utf8{"h\xC3\xA9!", 3, 4};
    FI_Text* wide = ConvertString(player, utf8, 2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->length, 3u);
    const char16_t expected[] = {'h', 0xE9, '!', 0};
    EXPECT_EQ(std::memcmp(wide->data, expected, sizeof expected), 0);
    FI_Text* back = ConvertString(player, *wide, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(back->data), back->length), "h\xC3\xA9!");
    FI_Text_Delete(back);
    FI_Text_Delete(wide);
    EXPECT_EQ(ConvertString(player, utf8, 3), nullptr);  // same encoding
    EXPECT_EQ(ConvertString(player, utf8, 7), nullptr);  // unknown
    // The native form needs the host, whose conversions fail here: null, or an empty text.
    EXPECT_EQ(ConvertString(player, utf8, 1), nullptr);
    const FI_Text native{"abc", 1, 3};
    EXPECT_EQ(ConvertString(player, native, 2), nullptr);
    EXPECT_EQ(std::string(PlatformUTF8FromMBCS(player, "abc").c_str()), "");
    EXPECT_EQ(std::string(CreateMBCSFromUTF8(player, "abc").c_str()), "");

    // A host whose native form is Latin-1.
    SI_CalloutTable latin = s.host.Table();
    latin.SI_ConvertCStringToUTF16String = [](PC_Object*, const char* text, FI_ReturnString* out) {
        std::vector<char16_t> wide;
        for (const char* p = text; *p != 0; ++p) {
            wide.push_back(uint8_t(*p));
        }
        wide.push_back(0);
        return out->setUTF16String(out, wide.data());
    };
    latin.SI_ConvertUTF16StringToCString = [](PC_Object*, const char16_t* text, FI_ReturnString* out) {
        std::string narrow;
        for (const char16_t* p = text; *p != 0; ++p) {
            narrow += char(*p < 0x100 ? *p : '?');
        }
        return out->setCString(out, narrow.c_str());
    };
    SI_SetCalloutTable(&latin);
    EXPECT_EQ(std::string(PlatformUTF8FromMBCS(player, "\xE9t\xE9").c_str()), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(std::string(CreateMBCSFromUTF8(player, "\xC3\xA9t\xC3\xA9").c_str()), "\xE9t\xE9");
    FI_Text* narrow = ConvertString(player, utf8, 1);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(narrow->data), narrow->length), "h\xE9!");
    FI_Text_Delete(narrow);
    SI_SetCalloutTable(&s.host.Table());
}

TEST(SwfPlatformTest, StringConverterConvertsOnceAndHandsOver) {
    Session wide;  // 0x511: UTF-16 preferred
    PlatformPlayer* player = wide.core->player;
    {
        // A core string of version 8 (UTF-8) as the host's UTF-16, counted in characters.
        StringConverter c(player, "h\xC3\xA9!");
        EXPECT_STREQ(c.CoreString(), "h\xC3\xA9!");
        const FI_Text* text = c.Text();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->encoding, 2);
        EXPECT_EQ(text->length, 3u);
        EXPECT_EQ(static_cast<const char16_t*>(text->data)[1], 0xE9);
        EXPECT_EQ(c.Text(), text);  // converted once
        FI_Text* mine = c.RetainText();
        EXPECT_EQ(mine, text);  // handed over, not copied
        FI_Text_Delete(mine);
    }
    {
        // A host text in the preferred encoding: the record itself; retained as a copy.
        const char16_t chars[] = u"ab\u00e9";
        const FI_Text source{chars, 2, 3};
        StringConverter c(player, &source);
        EXPECT_EQ(c.Text()->data, source.data);
        EXPECT_STREQ(c.CoreString(), "ab\xC3\xA9");
        EXPECT_EQ(std::string(c.RetainCoreString().c_str()), "ab\xC3\xA9");
        FI_Text* copy = c.RetainText();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->data, source.data);
        EXPECT_EQ(std::memcmp(copy->data, chars, sizeof chars), 0);
        FI_Text_Delete(copy);
    }
    {
        // Any other encoding counts as empty.
        const FI_Text native{"abc", 1, 3};
        StringConverter c(player, &native);
        EXPECT_STREQ(c.CoreString(), "");
        EXPECT_EQ(c.Text()->length, 0u);
    }
    {
        // Before version 6 the core keeps native 8-bit texts: the host converts,
        // and here it cannot.
        const char16_t chars[] = u"ab";
        const FI_Text source{chars, 2, 2};
        StringConverter c(player, &source, 5);
        EXPECT_EQ(c.CoreString(), nullptr);
        StringConverter old(player, "ab", 5);
        EXPECT_EQ(old.Text(), nullptr);
    }
}

TEST(SwfPlatformTest, DatesReadZeroWithoutTheHostsTime) {
    Session s;
    PlatformPlayer* player = s.core->player;
    EXPECT_EQ(FlashGetUTCDate(player), 0);
    EXPECT_EQ(FlashGetLocalDate(player), 0);
    EXPECT_TRUE(std::isnan(UTCToLocal(player, std::nan(""))));
    EXPECT_EQ(UTCToLocal(player, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(LocalToUTC(player, -std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(UTCToLocal(player, 1234.5), 0);  // the call-out fails
    // The host is asked with the whole milliseconds.
    s.host.lines.clear();
    LocalToUTC(player, 1234.9);
    EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_ConvertLocalToUTCTime"),
              Lines{"PC_SI_ConvertLocalToUTCTime 1234 *"});
}

TEST(SwfPlatformTest, TextsInThePreferredEncoding) {
    Session wide;  // 0x511: UTF-16
    FI_Text* text = FI_Text_New(wide.core->player, "h\xC3\xA9llo");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, 2);
    EXPECT_EQ(text->length, 5u);  // characters, not bytes
    EXPECT_EQ(static_cast<const char16_t*>(text->data)[1], 0xE9);
    FI_Text* copy = FI_Text_Copy(wide.core->player->Context(), text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->data, text->data, 12), 0);  // the terminator too
    FI_Text_Delete(copy);
    FI_Text_Delete(text);
    EXPECT_EQ(FI_Text_New(wide.core->player, nullptr), nullptr);
    const FI_Text utf8{"x", 3, 1};
    EXPECT_EQ(FI_Text_Copy(wide.core->player->Context(), &utf8), nullptr);

    // A UTF-16 return string refuses an 8-bit text and stays empty.
    ReturnString r(wide.core->player, 2);
    EXPECT_EQ(r.Record()->setCString(r.Record(), "abc"), 0);
    EXPECT_EQ(r.Encoding(), -1);
    const char16_t hi[] = {'h', 'i', 0};
    EXPECT_EQ(r.Record()->setUTF16String(r.Record(), hi), 1);
    EXPECT_EQ(r.Encoding(), 5);
    EXPECT_EQ(std::string(r.Utf8().c_str()), "hi");
    EXPECT_EQ(r.Record()->setUTF16String(r.Record(), nullptr), 0);

    // No buffer to be had: the setters answer 0 and drop what they held.
    ReturnString narrow(wide.core->player, swf::kTextNative);
    EXPECT_EQ(narrow.Record()->setCString(narrow.Record(), "ab"), 1);
    wide.host.failAllocation = int64_t(wide.host.allocations);
    EXPECT_EQ(narrow.Record()->setCString(narrow.Record(), "a text longer than the string keeps in place"), 0);
    wide.host.failAllocation = int64_t(wide.host.allocations);
    EXPECT_EQ(r.Record()->setUTF16String(r.Record(), u"a text that makes the buffer grow"), 0);
    wide.host.failAllocation = -1;
    EXPECT_EQ(std::string(narrow.CString().c_str()), "");
    EXPECT_EQ(std::string(r.Utf8().c_str()), "");
}

FI_GradientDescriptor BlackToWhite(uint8_t mode) {
    FI_GradientDescriptor d{};
    d.count = 2;
    d.mode = mode;
    d.ratios[0] = 0;
    d.ratios[1] = 255;
    const uint8_t black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    std::memcpy(d.colors[0], black, 4);
    std::memcpy(d.colors[1], white, 4);
    return d;
}

TEST(SwfGradientTest, LinearGradientSamplesByHand) {
    const FI_GradientDescriptor d = BlackToWhite(0);
    std::vector<uint8_t> rgba(8 * 2 * 4, 0xEE);
    ASSERT_EQ(FI_GetGradientData(&d, rgba.data(), 8, 2, FI_TEXTURE_RGBA8), 1);
    const uint8_t expected[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &rgba[(row * 8 + x) * 4];
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                      (std::vector<int>{expected[x], expected[x], expected[x], 255}))
                << row << " " << x;
        }
    }
    // A, R, G, B rows.
    std::vector<uint8_t> argb(8 * 4);
    ASSERT_EQ(FI_GetGradientData(&d, argb.data(), 8, 1, FI_TEXTURE_ARGB8), 1);
    EXPECT_EQ((std::vector<int>{argb[4], argb[5], argb[6], argb[7]}), (std::vector<int>{255, 36, 36, 36}));
    // The tiled layout: 4 x 4 tiles of 64 bytes, A R pairs then G B pairs;
    // pixel 5 of row 0 is the second pixel of the second tile.
    std::vector<uint8_t> tiled(2 * 64, 0xEE);
    ASSERT_EQ(FI_GetGradientData(&d, tiled.data(), 8, 1, FI_TEXTURE_RGBA8_TILED), 1);
    EXPECT_EQ((std::vector<int>{tiled[0], tiled[1], tiled[32], tiled[33]}), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{tiled[64 + 2], tiled[64 + 3], tiled[64 + 34], tiled[64 + 35]}),
              (std::vector<int>{255, 182, 182, 182}));
    EXPECT_EQ(tiled[8], 0xEE);  // row 1 of the tile is padding: untouched
}

TEST(SwfGradientTest, WideRampsFollowTheStopsEverywhere) {
    // Three stops, one falling channel, an empty step at 200: every pixel of a
    // 1024-wide row is the stops' interpolation, rounded.
    FI_GradientDescriptor d{};
    d.count = 4;
    const uint8_t ratios[4] = {10, 120, 200, 200};
    const uint8_t colors[4][4] = {{250, 0, 7, 255}, {3, 200, 90, 128}, {77, 77, 77, 0}, {1, 2, 3, 4}};
    std::memcpy(d.ratios, ratios, 4);
    std::memcpy(d.colors, colors, sizeof colors);
    std::vector<uint8_t> row(1024 * 4);
    ASSERT_EQ(FI_GetGradientData(&d, row.data(), 1024, 1, FI_TEXTURE_RGBA8), 1);
    int mismatches = 0;
    for (int x = 0; x < 1024; ++x) {
        const double r = x * 255.0 / 1023;
        for (int c = 0; c < 4; ++c) {
            double v;
            if (r <= 10) {
                v = colors[0][c];
            } else if (r <= 120) {
                v = colors[0][c] + (colors[1][c] - colors[0][c]) * (r - 10) / 110;
            } else if (r <= 200) {
                v = colors[1][c] + (colors[2][c] - colors[1][c]) * (r - 120) / 80;
            } else {
                v = colors[3][c];
            }
            mismatches += std::abs(row[x * 4 + c] - int(std::lround(v))) > 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SwfGradientTest, RadialGradientSamplesByHand) {
    for (uint8_t mode : {1, 2}) {
        const FI_GradientDescriptor d = BlackToWhite(mode);
        std::vector<uint8_t> rgba(4 * 4 * 4);
        ASSERT_EQ(FI_GetGradientData(&d, rgba.data(), 4, 4, FI_TEXTURE_RGBA8), 1);
        const int expected[4][4] = {{255, 202, 202, 255}, {202, 90, 90, 202}, {202, 90, 90, 202}, {255, 202, 202, 255}};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(rgba[(y * 4 + x) * 4], expected[y][x]) << int(mode) << " " << x << "," << y;
            }
        }
    }
}

TEST(SwfGradientTest, RefusedRequests) {
    FI_GradientDescriptor d = BlackToWhite(0);
    std::vector<uint8_t> buffer(64 * 4);
    EXPECT_EQ(FI_GetGradientData(nullptr, buffer.data(), 8, 1, FI_TEXTURE_RGBA8), 0);
    EXPECT_EQ(FI_GetGradientData(&d, nullptr, 8, 1, FI_TEXTURE_RGBA8), 0);
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 0, 1, FI_TEXTURE_RGBA8), 0);
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 8, 0, FI_TEXTURE_RGBA8), 0);
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 8192, 1, FI_TEXTURE_RGBA8), 0);
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 8, 1, FI_TEXTURE_OTHER), 0);
    d.count = 0;
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 8, 1, FI_TEXTURE_RGBA8), 0);
    // A count past 16 uses the sixteen stops.
    d = BlackToWhite(0);
    d.count = 40;
    for (int i = 2; i < 16; ++i) {
        d.ratios[i] = 255;
        std::memset(d.colors[i], 255, 4);
    }
    EXPECT_EQ(FI_GetGradientData(&d, buffer.data(), 8, 1, FI_TEXTURE_RGBA8), 1);
    EXPECT_EQ(buffer[4], 36);
}

TEST(SwfBitBufferTest, DeviceModeDrawsIntoTheLocksBufferInsideTheClip) {
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
    Session s;
    std::vector<uint32_t> pixels(8 * 8, 0);
    PlatformBitBuffer buffer(s.core->player, pixels.data(), 0, 8, 8, 8 * 4, 0);
    const auto set = [&] {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (pixels[y * 8 + x] != 0) {
                    out.emplace_back(x, y);
                }
            }
        }
        std::fill(pixels.begin(), pixels.end(), 0);
        return out;
    };
    using Set = std::vector<std::pair<int, int>>;
    PlatformEDevice device(s.core->player);
    device.PlatformLock(&buffer);
    device.DrawLine(0, 1, 7, 1, colour);
    EXPECT_EQ(set(), Set{});  // not in device mode
    device.SetMode(1);
    device.ClipRect(swf::Rect{2, 5, 1, 6});
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        bool fill;
        Set pixels;
    };
    const Case cases[] = {
        {"horizontal, cut", 7, 1, 0, 1, false, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {"vertical, cut", 3, 0, 3, 7, false, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}},
        {"vertical, outside", 6, 0, 6, 7, false, {}},
        {"horizontal, outside", 0, 7, 7, 7, false, {}},
        {"sloped: the buffer's line", 1, 1, 5, 3, false, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}},
        {"fill, cut", 0, 0, 3, 2, true, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"fill, outside", 6, 0, 7, 7, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fill) {
            device.DeviceModeFillRect(c.x1, c.y1, c.x2, c.y2, colour);
        } else {
            device.DrawLine(c.x1, c.y1, c.x2, c.y2, colour);
        }
        EXPECT_EQ(set(), c.pixels);
    }
    device.PlatformUnlock();
    device.DrawLine(0, 1, 7, 1, colour);
    EXPECT_EQ(set(), Set{});  // no lock, no buffer
}

// Lines whose ends lie far outside the buffer: only their pixels inside are
// walked and drawn, on the rows the full line gives them.
TEST(SwfBitBufferTest, LinesFromFarOutsideDrawOnlyTheirPixelsInside) {
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
    std::vector<uint32_t> pixels(8 * 8, 0);
    PlatformBitBuffer buffer(nullptr, pixels.data(), 0, 8, 8, 8 * 4, 0);
    constexpr int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    using Set = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        int32_t x1, y1, x2, y2;
        Set pixels;
    } cases[] = {
        // dy = n = 2^32 - 1: column x is row x.
        {"corner to corner", low, low, high, high, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        // One column step from the lowest row to the highest.
        {"steep", 1, low, 2, high, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}}},
        // Row 3 + 2i / (2^32 - 1) with i = x + 2^31: 4 for every column inside.
        {"shallow", low, 3, high, 5, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}},
        {"beside the buffer", 100, low, 101, high, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(pixels.begin(), pixels.end(), 0);
        buffer.DrawLine(c.x1, c.y1, c.x2, c.y2, colour);
        Set set;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (pixels[y * 8 + x] != 0) {
                    set.emplace_back(x, y);
                }
            }
        }
        EXPECT_EQ(set, c.pixels);
    }
}

TEST(SwfBitBufferTest, ColoursAndLines) {
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(PlatformBitBuffer::Pack(colour), 0x11443322u);

    std::vector<uint32_t> pixels(8 * 8, 0);
    PlatformBitBuffer buffer(nullptr, pixels.data(), 0, 8, 8, 8 * 4, 0);
    EXPECT_TRUE(buffer.LockBits());
    buffer.DrawLine(5, 3, 1, 1, colour);  // either end first
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (pixels[y * 8 + x] != 0) {
                set.emplace_back(x, y);
            }
        }
    }
    EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}));
    // Row 0 and column 0 are never written by a line.
    std::fill(pixels.begin(), pixels.end(), 0);
    buffer.DrawLine(0, 0, 3, 6, colour);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixels[i], 0u);
        EXPECT_EQ(pixels[i * 8], 0u);
    }
    // A steep line fills every row between columns.
    std::fill(pixels.begin(), pixels.end(), 0);
    buffer.DrawLine(1, 1, 2, 7, colour);
    int count = 0;
    for (uint32_t p : pixels) {
        count += p != 0;
    }
    EXPECT_EQ(count, 7);

    std::vector<uint32_t> wide(320 * 2, 0);
    PlatformBitBuffer row(nullptr, wide.data(), 0, 320, 2, 320 * 4, 0);
    row.DrawHLine(-5, 500, 0, colour);
    EXPECT_EQ(std::count(wide.begin(), wide.begin() + 320, 0x11443322u), 320);
    EXPECT_EQ(std::count(wide.begin() + 320, wide.end(), 0u), 320);
    row.DrawHLine(0, 5, 2, colour);  // below the buffer
    row.DrawVLine(-3, 9, 319, colour);
    EXPECT_EQ(wide[320 + 319], 0x11443322u);
    // Spans wholly beside the buffer paint no edge pixel.
    struct Outside {
        bool horizontal;
        int32_t from, to, at;
    };
    const Outside outside[] = {
        {true, -9, -1, 1},   {true, 320, 400, 1}, {true, INT32_MIN, -5, 1}, {true, 320, INT32_MAX, 1},
        {false, -9, -1, 5},  {false, 2, 9, 5},    {false, INT32_MIN, -1, 5}, {false, 2, INT32_MAX, 5},
    };
    for (const Outside& o : outside) {
        SCOPED_TRACE(testing::Message() << o.horizontal << " " << o.from << " " << o.to);
        std::fill(wide.begin(), wide.end(), 0);
        if (o.horizontal) {
            row.DrawHLine(o.from, o.to, o.at, colour);
        } else {
            row.DrawVLine(o.from, o.to, o.at, colour);
        }
        EXPECT_EQ(std::count(wide.begin(), wide.end(), 0u), 640);
    }
    swf::Rect r;
    r.xMin = 318;
    r.xMax = 400;
    r.yMin = 1;
    r.yMax = 9;
    std::fill(wide.begin(), wide.end(), 0);
    row.FillRect(r, colour);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), 0x11443322u), 2);
}

// Locks are counted. Memory given at construction counts as one lock and
// stays; a buffer without it asks the host for a frame buffer on its first
// lock (none here) and lets it go on its last unlock.
TEST(SwfBitBufferTest, LocksAreCountedAndOnlyABorrowedBufferIsLetGo) {
    std::vector<uint32_t> pixels(4 * 4, 0);
    PlatformBitBuffer refused(nullptr, pixels.data(), 0, 4, 4, 4 * 4, 1);
    EXPECT_FALSE(refused.LockBits());
    EXPECT_EQ(refused.LockCount(), 1);

    PlatformBitBuffer own(nullptr, pixels.data(), 0, 4, 4, 4 * 4, 0);
    EXPECT_EQ(own.LockCount(), 1);
    EXPECT_TRUE(own.LockBits());
    EXPECT_EQ(own.LockCount(), 2);
    own.UnlockBits();
    own.UnlockBits();
    own.UnlockBits();  // one too many: the count stays at 0
    EXPECT_EQ(own.LockCount(), 0);
    EXPECT_EQ(own.Pixels(), pixels.data());

    PlatformBitBuffer borrowed(nullptr, nullptr, 0, 4, 4, 4 * 4, 0);
    EXPECT_EQ(borrowed.LockCount(), 0);
    EXPECT_FALSE(borrowed.LockBits());
    EXPECT_FALSE(borrowed.LockBits());
    EXPECT_EQ(borrowed.LockCount(), 2);
    borrowed.UnlockBits();
    EXPECT_EQ(borrowed.LockCount(), 1);
    borrowed.UnlockBits();
    borrowed.UnlockBits();
    EXPECT_EQ(borrowed.LockCount(), 0);
    EXPECT_EQ(borrowed.Pixels(), nullptr);
}

TEST(SwfBitBufferTest, TheDisplayBufferHoldsNoPixels) {
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("")), 1);
    PlatformBitBuffer* buffer = s.core->player->BitBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Width(), 640);
    EXPECT_EQ(buffer->Height(), 480);
    EXPECT_FALSE(buffer->LockBits());
    const uint8_t colour[4] = {1, 2, 3, 4};
    buffer->DrawLine(1, 1, 5, 3, colour);  // nothing to draw into
    buffer->UnlockBits();
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 0, 10, 54), -1);
    EXPECT_EQ(s.core->player->BitBuffer(), buffer);  // kept
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 320, 240, 54), 1);
    EXPECT_EQ(s.core->player->BitBuffer()->Width(), 320);
}

TEST(SwfPlatformTest, DisplayNameRegistersTheFont) {
    const Bytes tag = swftest::Body([](auto& o) {
        o.U16(7);
        o.String("font_default.vfd");
        o.String("Title");
        o.U8(0x80);  // bold
        o.U16(0);
    });
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Tag(251, tag).ShowFrame().End().Finish()), 1);
    s.Step();
    const swf::FontCharacter* font = s.core->player->FindFontByName("Title");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->id, 7);
    EXPECT_TRUE(font->bold);
    EXPECT_FALSE(font->italic);
    EXPECT_EQ(s.core->player->FindFontByName("font_default.vfd"), nullptr);
}

}  // namespace

namespace {

TEST(SwfStreamTest, StreamAnswersByContent) {
    const Bytes movie = TestMovie().Background(1, 2, 3).ShowFrame().End().Finish();
    ASSERT_EQ(movie.size(), 28u);
    Bytes fws = movie;
    fws[0] = 'F';
    fws[1] = 'W';
    fws[2] = 'S';
    const Bytes shortKwz(movie.begin(), movie.begin() + 26);
    // "KWZ" data skips the header check that "FWS" and "CWS" data fails: a
    // frame count of 0 (the last two header bytes) is taken on a stream.
    Bytes noFrames = movie;
    const std::size_t rectBytes = (5 + 4 * (movie[8] >> 3) + 7) / 8;
    noFrames[8 + rectBytes + 2] = 0;
    noFrames[8 + rectBytes + 3] = 0;
    ASSERT_FALSE(swf::CheckMovieHeader(noFrames.data(), noFrames.size()));
    // Data that is no movie is other content: held, answered 2.
    const std::string text = "GIF89a and other bytes that are no movie";
    const Bytes other(text.begin(), text.end());
    struct Case {
        const char* what;
        int target;
        Bytes data;
        int answer;
        std::size_t held;
        long status;  // -1: terminated, no status
    };
    const Case cases[] = {
        {"a movie", SwfTestTargetPresent, movie, 1, 1, 200},
        {"no target", SwfTestTargetGone, movie, 3, 0, -1},
        {"26 bytes of KWZ, too few to tell", SwfTestTargetPresent, shortKwz, 1, 1, 200},
        {"KWZ without frames", SwfTestTargetPresent, noFrames, 1, 1, 200},
        {"an ordinary movie", SwfTestTargetPresent, fws, 0, 0, -1},
        {"other content", SwfTestTargetPresent, other, 2, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        SwfTest_OpenURLStream(s.core, "x.zwk", 4, c.target);
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 4, 0, c.data.data(), uint32_t(c.data.size())), c.answer);
        EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), c.held);
        EXPECT_EQ(SwfTest_URLStreamCloseStatus(s.core, 4), c.status);
        EXPECT_FALSE(SwfTest_IsURLStreamOpen(s.core, 4));  // answered either way
        // A second delivery finds the stream ended.
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 4, 0, c.data.data(), uint32_t(c.data.size())), 0);
        // No stream of that id.
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 9, 0, c.data.data(), uint32_t(c.data.size())), 0);
        s.host.lines.clear();
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        // A held buffer goes back once, with the instance.
        EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_ReleaseURLStreamDataBuffer").size(), c.held);
    }
}

// The host closes a stream (mode 1: it stays, with the status) or destroys
// it (any other mode: the id then names no stream).
TEST(SwfStreamTest, ClosingKeepsTheStreamAndDestroyingForgetsIt) {
    const Bytes movie = TestMovie().Background(1, 2, 3).ShowFrame().End().Finish();
    Session s;
    ASSERT_EQ(SwfTest_OpenURLStream(s.core, "a.zwk", 1, SwfTestTargetPresent), 1);
    EXPECT_EQ(FI_URLStreamClosed(s.core, 1, 1, 404), 1);
    EXPECT_FALSE(SwfTest_IsURLStreamOpen(s.core, 1));
    EXPECT_EQ(SwfTest_URLStreamCloseStatus(s.core, 1), 404);
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, movie.data(), uint32_t(movie.size())), 0);
    // A closed stream is still there to be destroyed.
    EXPECT_EQ(FI_URLStreamClosed(s.core, 1, 0, 0), 1);
    EXPECT_EQ(SwfTest_URLStreamCloseStatus(s.core, 1), -1);
    EXPECT_EQ(FI_URLStreamClosed(s.core, 1, 0, 0), 0);
    EXPECT_EQ(FI_URLStreamClosed(s.core, 1, 1, 0), 0);
    // A delivered stream (closed with 200), destroyed as the middleware does
    // after an answer of 2: its buffer stays held until the instance goes.
    ASSERT_EQ(SwfTest_OpenURLStream(s.core, "b.zwk", 2, SwfTestTargetPresent), 1);
    const Bytes other{'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 2, 0, other.data(), uint32_t(other.size())), 2);
    EXPECT_EQ(FI_URLStreamClosed(s.core, 2, 7, 0), 1);
    EXPECT_EQ(SwfTest_URLStreamCloseStatus(s.core, 2), -1);
    EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), 1u);
    EXPECT_EQ(FI_URLStreamClosed(s.core, 9, 1, 0), 0);  // no such stream
    s.host.lines.clear();
    FI_DestroyPlayer(s.core);
    s.core = nullptr;
    EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_ReleaseURLStreamDataBuffer").size(), 1u);
}

// Streams live in the instance's memory from the host: when it runs out a
// new stream is not made (error 14, the host is not asked), and the instance
// goes on.
TEST(SwfStreamTest, StreamCreationWithoutMemoryReportsFourteenAndMakesNone) {
    const Bytes movie = TestMovie().Background(1, 2, 3).ShowFrame().End().Finish();
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the instance's first stream" : "a later stream");
        Session s;
        if (!first) {
            ASSERT_EQ(SwfTest_OpenURLStream(s.core, "a.zwk", 1, SwfTestTargetPresent), 1);
        }
        s.host.lines.clear();
        s.host.failAllocation = int64_t(s.host.allocations);  // the next one
        EXPECT_EQ(SwfTest_OpenURLStream(s.core, "x.zwk", 4, SwfTestTargetPresent), 0);
        EXPECT_EQ(s.host.errors, std::vector<int>{14});
        EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_OpenURLStream"), Lines{});
        EXPECT_FALSE(SwfTest_IsURLStreamOpen(s.core, 4));
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 4, 0, movie.data(), uint32_t(movie.size())), 0);
        // With memory again the same stream opens; a delivery the table has
        // no room to hold is refused, the next one is taken.
        EXPECT_EQ(SwfTest_OpenURLStream(s.core, "x.zwk", 4, SwfTestTargetPresent), 1);
        s.host.failAllocation = int64_t(s.host.allocations);
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 4, 0, movie.data(), uint32_t(movie.size())), 0);
        EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), 0u);
        EXPECT_EQ(SwfTest_OpenURLStream(s.core, "y.zwk", 5, SwfTestTargetPresent), 1);
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 5, 0, movie.data(), uint32_t(movie.size())), 1);
        EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), 1u);
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        EXPECT_EQ(s.host.liveBlocks, 0);
    }
}

}  // namespace

namespace {

std::vector<std::string> g_triedFonts;
int g_font = 0;

void* FontOnlyForB(PlatformPlayer*, const char* name, const PlatformECharFormat&) {
    g_triedFonts.push_back(name);
    return std::string(name) == "b" ? &g_font : nullptr;
}

TEST(SwfDeviceFontTest, NameListsAreTriedInOrderAndCopiesShareTheFont) {
    Session s;
    PlatformEDevice device(s.core->player);
    device.makeFont = FontOnlyForB;
    PlatformECharFormat format(s.core->player);
    format.fontName.assign("a,b,c");
    format.secondFontName.assign("big");
    g_triedFonts.clear();
    device.CreatePlatformFont(format, 5);
    EXPECT_EQ(g_triedFonts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(format.Font(), &g_font);
    {
        PlatformECharFormat copy = format;
        EXPECT_EQ(copy.Font(), &g_font);
        EXPECT_EQ(format.References(), 2);
    }
    EXPECT_EQ(format.References(), 1);
    device.CreatePlatformFont(format, 5);  // has one: reused, nothing tried
    EXPECT_EQ(g_triedFonts.size(), 2u);
    // Above size 5 the second name list; none yields a font, and none is kept.
    PlatformECharFormat large(s.core->player);
    large.fontName.assign("b");
    large.secondFontName.assign("big,,other");
    g_triedFonts.clear();
    device.CreatePlatformFont(large, 6);
    EXPECT_EQ(g_triedFonts, (std::vector<std::string>{"big", "other"}));
    EXPECT_TRUE(large.HasRecord());
    EXPECT_EQ(large.Font(), nullptr);
    // The device's height: |height| scaled by the transform (16.16), rounded.
    large.height = -240;
    device.SetCharFormat(large, 0x18000, 6);
    EXPECT_EQ(device.FontHeight(), 360);
}

}  // namespace

namespace {

// The sound call-outs of one AddSound, without the results' host numbers.
Lines SoundCalls(Session& s) {
    Lines out;
    for (const std::string& line : s.host.TakeLines()) {
        if (line.find("Sound") != std::string::npos || line.rfind("PC_SI_NotifyError", 0) == 0) {
            out.push_back(line.substr(0, line.find(" -> ")));
        }
    }
    return out;
}

TEST(SwfDeviceSoundTest, MiddlewareSoundsAreCachedOnceThenPlayed) {
    Session s;
    CDeviceSoundMixer& mixer = s.core->player->soundMixer;
    static const char kName[] = "jingle";
    CDeviceSound sound;
    sound.data = reinterpret_cast<const uint8_t*>(kName);
    sound.length = sizeof kName;
    sound.format = 0x80F00000;
    s.host.lines.clear();
    mixer.AddSound(&sound, 0, nullptr, 0.5);
    const Lines first = SoundCalls(s);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "PC_SI_CacheSound \"jingle\" 7 null");
    EXPECT_EQ(first[1].rfind("PC_SI_PlayCachedSound #", 0), 0u);
    EXPECT_EQ(first[1].substr(first[1].size() - 6), " 1 0.5");  // at least one loop
    EXPECT_TRUE(sound.playing);
    EXPECT_GT(sound.cacheState, 0);
    EXPECT_EQ(mixer.Active(), &sound);
    // Cached: played at once; the one playing stops first.
    mixer.AddSound(&sound, 3, nullptr, 0);
    const Lines again = SoundCalls(s);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], "PC_SI_StopSound *");
    EXPECT_EQ(again[1].rfind("PC_SI_PlayCachedSound #", 0), 0u);
    mixer.StopActiveDeviceSound();
    EXPECT_EQ(SoundCalls(s), Lines{"PC_SI_StopSound *"});
    EXPECT_FALSE(sound.playing);
    EXPECT_EQ(mixer.Active(), nullptr);
}

TEST(SwfDeviceSoundTest, FailuresAndSilentSounds) {
    struct Case {
        int hostAnswer;
        Lines calls;
        int16_t state;
    };
    const Case cases[] = {
        {-2, {"PC_SI_CacheSound \"gone\" 5 null", "PC_SI_NotifyError 7"}, -2},
        {-3, {"PC_SI_CacheSound \"gone\" 5 null"}, -3},
        // Far below what the state holds: kept as a failure, not wrapped into a cached sound.
        {-40000, {"PC_SI_CacheSound \"gone\" 5 null"}, INT16_MIN},
        {INT32_MIN, {"PC_SI_CacheSound \"gone\" 5 null"}, INT16_MIN},
    };
    static const char kName[] = "gone";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostAnswer);
        Session s;
        s.host.failing.insert("gone");
        s.host.soundFailure = c.hostAnswer;
        CDeviceSound sound;
        sound.data = reinterpret_cast<const uint8_t*>(kName);
        sound.length = sizeof kName;
        sound.format = 0x80F00000;
        s.host.lines.clear();
        s.core->player->soundMixer.AddSound(&sound, 1, nullptr, 0);
        EXPECT_EQ(SoundCalls(s), c.calls);
        EXPECT_EQ(sound.cacheState, c.state);
        EXPECT_FALSE(sound.playing);
        // Failed before: never asked again.
        s.core->player->soundMixer.AddSound(&sound, 1, nullptr, 0);
        EXPECT_EQ(SoundCalls(s), Lines{});
    }
    Session s;
    CDeviceSound silent;
    s.host.lines.clear();
    s.core->player->soundMixer.AddSound(&silent, 1, nullptr, 0);
    EXPECT_EQ(SoundCalls(s), Lines{});
    EXPECT_FALSE(silent.playing);
    // Any other format goes to the host's player, which plays nothing here: error 7.
    CDeviceSound other;
    other.format = 0x10000;
    s.core->player->soundMixer.AddSound(&other, 1, nullptr, 0);
    EXPECT_EQ(SoundCalls(s), (Lines{"PC_SI_PlaySound null 0 1", "PC_SI_NotifyError 7"}));
}

// Frame 1 asks for the child movie, frame 3 unloads it; frame 2 shows it.
Bytes LoadingMovie(const Bytes& frameOneScript, const Bytes& frameThreeScript) {
    return TestMovie(100, 100, 0x1E00, 3)
        .Rectangle(1, 10, 10, 0xFF0000FF)
        .Sprite(2, 1, TestMovie().ShowFrame().End().Tags())
        .Place(1, 2, 20, 20, "holder")
        .Place(2, 1)
        .Tag(12, frameOneScript)
        .ShowFrame()
        .ShowFrame()
        .Tag(12, frameThreeScript)
        .ShowFrame()
        .End()
        .Finish();
}

Bytes CompiledBlock(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << message;
    return block;
}

// A child whose character 1 is another rectangle than the parent's 1, with a
// texture of its own.
Bytes ChildMovie() {
    return TestMovie()
        .Texture(3, 2, 2, "child_tex")
        .Rectangle(1, 5, 5, 0x00FF00FF)
        .Place(1, 1)
        .Tag(12, CompiledBlock("trace(\"child \" + _name);"))
        .ShowFrame()
        .End()
        .Finish();
}

TEST(SwfLoadMovieTest, ADeliveredMovieReplacesTheClipsContentWithItsOwnCharacters) {
    struct Case {
        const char* what;
        Bytes load, unload;
    };
    // getURL2 with the load-target flag: push url, push target; no URL unloads.
    const Bytes loadAction{0x96, 19, 0, 0, 'c', 'h', 'i', 'l', 'd', '.', 'z', 'w', 'k', 0, 0, 'h', 'o', 'l', 'd', 'e', 'r', 0,
                           0x9A, 1, 0, 0x40, 0};
    const Bytes unloadAction{0x96, 10, 0, 0, 0, 0, 'h', 'o', 'l', 'd', 'e', 'r', 0, 0x9A, 1, 0, 0x40, 0};
    const Case cases[] = {
        {"clip methods", CompiledBlock("holder.loadMovie(\"child.zwk\");"),
         CompiledBlock("holder.unloadMovie(); stop();")},
        {"load-target flag", loadAction, Bytes(unloadAction.begin(), unloadAction.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(s.Load(LoadingMovie(c.load, c.unload)), 1);
        const Lines first = s.StepLines();
        EXPECT_EQ(Matching(first, "PC_SI_OpenURLStream"), Lines{"PC_SI_OpenURLStream \"child.zwk\" 1 0 0 64"});
        ASSERT_EQ(s.host.openedStreams, std::vector<uint16_t>{1});
        const Bytes child = ChildMovie();
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, child.data(), uint32_t(child.size())), 1);
        // Frame 2: the child's frame plays inside the clip, which keeps its name;
        // its character 1 is its own green rectangle, the parent's red one stays.
        const Lines second = s.StepLines();
        EXPECT_EQ(Matching(second, "trace "), Lines{"trace child holder"});
        EXPECT_EQ(Matching(second, "PC_SI_AcquireTexture"), Lines{"PC_SI_AcquireTexture \"child_tex\" clip2 -> #4"});
        const Lines colors = Matching(second, "PC_SI_SetColor");
        EXPECT_NE(std::find(colors.begin(), colors.end(), "PC_SI_SetColor 0 255 0 255"), colors.end());
        EXPECT_NE(std::find(colors.begin(), colors.end(), "PC_SI_SetColor 255 0 0 255"), colors.end());
        // Frame 3: unloaded, the child's characters go with their resources.
        const Lines third = s.StepLines();
        EXPECT_EQ(Matching(third, "PC_SI_ReleaseTexture"), Lines{"PC_SI_ReleaseTexture #4"});
        const Lines after = Matching(third, "PC_SI_SetColor");
        EXPECT_EQ(std::find(after.begin(), after.end(), "PC_SI_SetColor 0 255 0 255"), after.end());
        // The buffer goes back once, with the instance.
        s.host.lines.clear();
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_ReleaseURLStreamDataBuffer").size(), 1u);
        EXPECT_EQ(s.host.LiveObjects(), 0);
    }
}

TEST(SwfLoadMovieTest, StreamsIntoAGoneClipOrWithBadDataLoadNothing) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"a.zwk\"); holder.loadMovie(\"b.zwk\");"
                                                " holder.loadMovie(\"c.zwk\");"),
                                  CompiledBlock("stop();"))),
              1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams, (std::vector<uint16_t>{1, 2, 3}));
    const Bytes child = ChildMovie();
    Bytes fws = child;
    fws[0] = 'F';
    fws[1] = 'W';
    fws[2] = 'S';
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, fws.data(), uint32_t(fws.size())), 0);
    // Other content is held and answered 2; it loads nothing.
    const Bytes text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 2, 0, text.data(), uint32_t(text.size())), 2);
    EXPECT_TRUE(Matching(s.StepLines(), "trace ").empty());
    // The target goes before its movie arrives: 3, nothing more held.
    ScriptThread* holder = s.core->player->Root()->DisplayList().at(0)->thread;
    ASSERT_NE(holder, nullptr);
    s.core->player->RemoveClip(holder);
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 3, 0, child.data(), uint32_t(child.size())), 3);
    EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), 1u);
    EXPECT_TRUE(Matching(s.StepLines(), "trace ").empty());
}

// A clip asked to load no URL opens no stream.
TEST(SwfLoadMovieTest, AnEmptyURLOpensNoStream) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"\");"), CompiledBlock("stop();"))), 1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_OpenURLStream"), Lines{});
    EXPECT_TRUE(s.host.openedStreams.empty());
    ScriptThread* holder = s.core->player->Root()->DisplayList().at(0)->thread;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(s.core->player->LoadMovie(holder, "", 0), 0);
    EXPECT_TRUE(s.host.openedStreams.empty());
}

// Two movies delivered to one clip before the step that applies them: the
// later one is the one the clip shows; the earlier is never played.
TEST(SwfLoadMovieTest, ALaterDeliveryToAClipWithALoadPendingReplacesIt) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"first.zwk\"); holder.loadMovie(\"child.zwk\");"),
                                  CompiledBlock("stop();"))),
              1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams, (std::vector<uint16_t>{1, 2}));
    const Bytes first =
        TestMovie().Tag(12, CompiledBlock("trace(\"first \" + _name);")).ShowFrame().End().Finish();
    const Bytes child = ChildMovie();
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, first.data(), uint32_t(first.size())), 1);
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 2, 0, child.data(), uint32_t(child.size())), 1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace child holder"});
}

// Forty clips load a movie in one frame: the first 32 deliveries wait for
// the next step, the rest are refused, so loads cannot multiply unbounded.
TEST(SwfLoadMovieTest, PendingLoadsAreBoundedAndAppliedInOneStep) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("for (var i = 0; i < 40; i++) {"
                                                " _root.createEmptyMovieClip(\"c\" + i, 100 + i); _root[\"c\" + i].loadMovie(\"child.zwk\"); }"),
                                  CompiledBlock("stop();"))),
              1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams.size(), 40u);
    const Bytes child = ChildMovie();
    int accepted = 0;
    for (uint16_t id = 1; id <= 40; ++id) {
        const int status = FI_SetURLStreamDataBuffer(s.core, id, 0, child.data(), uint32_t(child.size()));
        EXPECT_EQ(status, id <= 32 ? 1 : 0) << id;
        accepted += status == 1;
    }
    EXPECT_EQ(accepted, 32);
    const Lines traces = Matching(s.StepLines(), "trace child ");
    EXPECT_EQ(traces.size(), 32u);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "trace child c0"), 1);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "trace child c31"), 1);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "trace child c32"), 0);
}

// A delivery finds its clip without searching the display tree: with 300
// clips, each delivery visited every one (a movie loading itself into many
// clips frame after frame made that quadratic). The step that applies the
// loads walks the tree once.
TEST(SwfLoadMovieTest, ADeliveryFindsItsClipWithoutWalkingTheDisplayTree) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("for (var i = 0; i < 300; i++) _root.createEmptyMovieClip(\"c\" + i, 100 + i);"
                                                " c7.loadMovie(\"child.zwk\"); c299.loadMovie(\"child.zwk\");"),
                                  CompiledBlock("stop();"))),
              1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams, (std::vector<uint16_t>{1, 2}));
    const Bytes child = ChildMovie();
    const std::size_t before = s.core->player->ThreadsWalked();
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, child.data(), uint32_t(child.size())), 1);
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 2, 0, child.data(), uint32_t(child.size())), 1);
    EXPECT_EQ(s.core->player->ThreadsWalked(), before);
    const Lines traces = Matching(s.StepLines(), "trace child ");
    EXPECT_EQ(traces, (Lines{"trace child c7", "trace child c299"}));
    EXPECT_LE(s.core->player->ThreadsWalked(), before + 302);  // the root, 300 clips and holder, once
}

// A w x h JPEG of one colour, made by our own encoder.
Bytes SolidJpeg(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (uint32_t i = 0; i < w * h; ++i) {
        rgb.insert(rgb.end(), {r, g, b});
    }
    Bytes jpeg;
    EXPECT_TRUE(VornJpegEncode(rgb.data(), w, h, 100, jpeg));
    return jpeg;
}

const swf::BitmapCharacter* ClipBitmap(Session& s, const ScriptThread* clip) {
    const swf::Character* c = s.core->player->FindCharacter(clip->movie, 1);
    return c != nullptr && c->kind == swf::CharacterKind::Bitmap ? static_cast<const swf::BitmapCharacter*>(c)
                                                                  : nullptr;
}

// A JPEG loaded into a clip becomes its content: a bitmap of its pixels,
// bound to the host texture named by the URL (asked for by no timeline),
// drawn with that texture; it goes back when the clip is unloaded.
TEST(SwfLoadMovieTest, ALoadedJpegShowsItsPixelsThroughTheTextureOfItsName) {
    Session s;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"pic.jpg\");"),
                                  CompiledBlock("holder.unloadMovie(); stop();"))),
              1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams, std::vector<uint16_t>{1});
    const Bytes jpeg = SolidJpeg(3, 2, 200, 40, 90);
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, jpeg.data(), uint32_t(jpeg.size())), 2);
    EXPECT_EQ(SwfTest_URLStreamCloseStatus(s.core, 1), 200);
    const Lines second = s.StepLines();
    const Lines acquired = Matching(second, "PC_SI_AcquireTexture");
    ASSERT_EQ(acquired.size(), 1u);
    EXPECT_EQ(acquired[0].rfind("PC_SI_AcquireTexture \"pic.jpg\" null -> #", 0), 0u) << acquired[0];
    const std::string texture = acquired[0].substr(acquired[0].find('#'));
    const Lines applied = Matching(second, "PC_SI_ApplyTexture " + texture);
    EXPECT_FALSE(applied.empty());
    ScriptThread* holder = s.core->player->Root()->DisplayList().at(0)->thread;
    ASSERT_NE(holder, nullptr);
    const swf::BitmapCharacter* bitmap = ClipBitmap(s, holder);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->textureBacked);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    ASSERT_NE(bitmap->pixels, nullptr);
    for (int i = 0; i < 6; ++i) {
        const uint8_t* p = bitmap->pixels + i * 4;
        EXPECT_NEAR(p[0], 200, 3) << i;
        EXPECT_NEAR(p[1], 40, 3) << i;
        EXPECT_NEAR(p[2], 90, 3) << i;
        EXPECT_EQ(p[3], 255) << i;
    }
    EXPECT_TRUE(s.host.errors.empty());
    // Unloaded: the texture goes back with the image.
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_ReleaseTexture"), Lines{"PC_SI_ReleaseTexture " + texture});
    EXPECT_EQ(s.host.LiveObjects('t'), 0);
}

// A damaged or oversized JPEG is a failed decode: tried once more, nothing
// reported, the player goes on, and the clip shows no image.
TEST(SwfLoadMovieTest, ADamagedJpegLoadsAnEmptyImageAndReportsNothing) {
    const Bytes good = SolidJpeg(4, 4, 10, 20, 30);
    Bytes garbage = good;
    for (std::size_t i = 2; i < garbage.size(); ++i) {
        garbage[i] = uint8_t(i * 37);
    }
    const Bytes cut(good.begin(), good.begin() + 20);
    const Bytes wide = SolidJpeg(PlatformPlayer::MaxImageSide + 1, 1, 1, 2, 3);
    const Bytes markerOnly{0xFF, 0xD8, 0xFF};
    struct Case {
        const char* what;
        Bytes data;
    };
    const Case cases[] = {{"garbage after the start marker", garbage},
                          {"cut inside the header", cut},
                          {"wider than a texture", wide},
                          {"the start marker alone", markerOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"pic.jpg\");"), CompiledBlock("stop();"))), 1);
        s.Step();
        EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, c.data.data(), uint32_t(c.data.size())), 2);
        const Lines lines = s.StepLines();
        EXPECT_EQ(Matching(lines, "PC_SI_AcquireTexture"), Lines{});
        EXPECT_EQ(Matching(lines, "PC_SI_NotifyError"), Lines{});
        EXPECT_FALSE(s.core->player->stopped);
        EXPECT_TRUE(s.core->player->jpegDecodeFailed);
        ScriptThread* holder = s.core->player->Root()->DisplayList().at(0)->thread;
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(ClipBitmap(s, holder), nullptr);
        EXPECT_TRUE(holder->DisplayList().empty());
        EXPECT_EQ(s.Step(), 0);  // plays on
    }
}

// Memory running out anywhere while the image is made stops the player
// (error 2) and leaks nothing: each allocation of that step fails in turn.
TEST(SwfLoadMovieTest, AnImageWithoutMemoryLeavesNothingBehind) {
    const Bytes jpeg = SolidJpeg(2, 2, 1, 2, 3);
    bool reachedTheEnd = false;
    for (int64_t k = 0; k < 200 && !reachedTheEnd; ++k) {
        SCOPED_TRACE(k);
        int64_t liveBlocks = 0;
        {
            Session s;
            ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"pic.jpg\");"), CompiledBlock("stop();"))),
                      1);
            s.Step();
            ASSERT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, jpeg.data(), uint32_t(jpeg.size())), 2);
            s.host.failAllocation = int64_t(s.host.allocations) + k;
            s.Step();
            const bool failed = std::find(s.host.errors.begin(), s.host.errors.end(), 2) != s.host.errors.end();
            reachedTheEnd = !failed;
            EXPECT_EQ(failed, s.core->player->stopped);
            FI_DestroyPlayer(s.core);
            s.core = nullptr;
            EXPECT_EQ(s.host.LiveObjects(), 0);
            liveBlocks = s.host.liveBlocks;
        }
        EXPECT_EQ(liveBlocks, 0);
    }
    EXPECT_TRUE(reachedTheEnd);
}

// A delivery that runs out of memory while it is handed to its clip is
// refused (0, the stream ends; the entry never throws); the instance goes
// on and leaks nothing. Each allocation of the delivery fails in turn.
TEST(SwfLoadMovieTest, ADeliveryWithoutMemoryIsRefused) {
    struct Case {
        const char* what;
        const char* url;
        Bytes data;
        int taken;
    };
    const Case cases[] = {
        {"movie", "child.zwk", ChildMovie(), 1},
        {"image", "pic.jpg", SolidJpeg(2, 2, 1, 2, 3), 2},
    };
    for (const Case& c : cases) {
        bool reachedTheEnd = false;
        for (int64_t k = 0; k < 20 && !reachedTheEnd; ++k) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(k));
            Session s;
            ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"" + std::string(c.url) + "\");"),
                                          CompiledBlock("stop();"))),
                      1);
            s.Step();
            s.host.failAllocation = int64_t(s.host.allocations) + k;
            int answer = -1;
            EXPECT_NO_THROW(answer = FI_SetURLStreamDataBuffer(s.core, 1, 0, c.data.data(), uint32_t(c.data.size())));
            s.host.failAllocation = -1;
            reachedTheEnd = answer == c.taken;
            if (!reachedTheEnd) {
                EXPECT_EQ(answer, 0);
                EXPECT_EQ(SwfTest_HeldURLBuffers(s.core), 0u);
            }
            EXPECT_FALSE(SwfTest_IsURLStreamOpen(s.core, 1));
            s.Step();
            EXPECT_FALSE(s.core->player->stopped);
            FI_DestroyPlayer(s.core);
            s.core = nullptr;
            EXPECT_EQ(s.host.LiveObjects(), 0);
            EXPECT_EQ(s.host.liveBlocks, 0);
        }
        EXPECT_TRUE(reachedTheEnd) << c.what;
    }
}

// Outside a decode, errors 1 and 9 keep their meaning: 1 stops the player.
TEST(SwfPlatformTest, ErrorsOneAndNineOutsideADecodeAreReported) {
    Session s;
    s.core->player->NotifyError(9);
    EXPECT_FALSE(s.core->player->stopped);
    s.core->player->decodingJpeg = true;
    s.core->player->NotifyError(1);
    s.core->player->decodingJpeg = false;
    EXPECT_FALSE(s.core->player->stopped);
    EXPECT_TRUE(s.core->player->jpegDecodeFailed);
    s.core->player->NotifyError(1);
    EXPECT_TRUE(s.core->player->stopped);
    EXPECT_EQ(s.host.errors, (std::vector<int>{9, 1}));
}

// A gradient that goes with its movie leaves the render state: the port no
// longer takes the renderer for holding it, so a texture the host makes
// later at the gradient's address is applied, not skipped as already there.
TEST(SwfLoadMovieTest, AFreedGradientLeavesTheRenderState) {
    const Bytes parent = TestMovie(100, 100, 0x1E00, 3)
                             .Sprite(2, 1, TestMovie().ShowFrame().End().Tags())
                             .Place(1, 2, 0, 0, "holder")
                             .Tag(12, CompiledBlock("holder.loadMovie(\"child.zwk\");"))
                             .ShowFrame()
                             .ShowFrame()
                             .Tag(12, CompiledBlock("holder.unloadMovie(); stop();"))
                             .ShowFrame()
                             .End()
                             .Finish();
    // Gradient 3 (two stops, no alpha) fills the child's only shape.
    const Bytes gradient{3, 0, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255};
    const Bytes child =
        TestMovie().Tag(250, gradient).Rectangle(1, 5, 5, 0, 3).Place(1, 1).ShowFrame().End().Finish();
    Session s;
    ASSERT_EQ(s.Load(parent), 1);
    s.Step();
    ASSERT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, child.data(), uint32_t(child.size())), 1);
    ASSERT_EQ(Matching(s.StepLines(), "PC_SI_ApplyGradient").size(), 1u);
    PlatformPlayer* player = s.core->player;
    const ScriptThread* holder = player->Root()->DisplayList().at(0)->thread;
    const swf::Character* character = player->FindCharacter(holder->movie, 3);
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->kind, swf::CharacterKind::Gradient);
    void* address = static_cast<const swf::GradientCharacter*>(character)->gradient;
    ASSERT_NE(address, nullptr);
    // The state texture is that address, applied; then a draw leaves the
    // gradient applied last, the state clean.
    FI_SetRenderStateTexture(s.core, address);
    FI_ApplyRenderState(s.core);
    s.host.lines.clear();
    FI_Update(s.core, 0);
    ASSERT_EQ(Matching(s.host.TakeLines(), "PC_SI_ApplyGradient").size(), 1u);
    // Frame 3 unloads the child: its gradient goes.
    s.host.clockUs += uint64_t(s.host.intervalMs) * 1000;
    FI_DoPlayNoUpdate(s.core, false, 1);
    ASSERT_EQ(Matching(s.host.TakeLines(), "PC_SI_DeleteGradient").size(), 1u);
    // A new texture at the old address.
    FI_SetRenderStateTexture(s.core, address);
    FI_ApplyRenderState(s.core);
    EXPECT_EQ(Matching(s.host.TakeLines(), "PC_SI_ApplyTexture").size(), 1u);
}

TEST(SwfLoadMovieTest, AHostThatRefusesTheStreamLeavesTheClipAsItWas) {
    Session s;
    s.host.openStreamAnswer = 0;
    ASSERT_EQ(s.Load(LoadingMovie(CompiledBlock("holder.loadMovie(\"child.zwk\");"), CompiledBlock("stop();"))), 1);
    s.Step();
    ASSERT_EQ(s.host.openedStreams, std::vector<uint16_t>{1});
    const Bytes child = ChildMovie();
    EXPECT_EQ(FI_SetURLStreamDataBuffer(s.core, 1, 0, child.data(), uint32_t(child.size())), 0);
}

}  // namespace

namespace {

// Tag 248 of sound 5 named "beep", then the start-sound tag (15) of sound 5
// with loop count 3: flags 0x04, loops 03 00.
const Bytes kBeepTag{0x05, 0x00, 'b', 'e', 'e', 'p', 0x00};
const Bytes kStartBeepThrice{0x05, 0x00, 0x04, 0x03, 0x00};

const CDeviceSound* DeviceOf(Session& s, uint16_t id) {
    const swf::Character* c = s.core->player->FindCharacter(0u, id);
    return c != nullptr && c->kind == swf::CharacterKind::Sound ? static_cast<const swf::SoundCharacter*>(c)->device
                                                                 : nullptr;
}

TEST(SwfDeviceSoundTest, SoundTagDefinesACachedMiddlewareSoundThatStartSoundPlays) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Tag(248, kBeepTag).Tag(15, kStartBeepThrice).ShowFrame().End().Finish()), 1);
    s.host.lines.clear();
    s.Step();
    Lines calls = SoundCalls(s);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("PC_SI_CacheSound \"beep\" 5 ", 0), 0u) << calls[0];  // name and the 5 bytes after the id
    EXPECT_EQ(calls[1].rfind("PC_SI_PlayCachedSound #", 0), 0u) << calls[1];
    EXPECT_EQ(calls[1].substr(calls[1].size() - 4), " 3 0");
    const CDeviceSound* device = DeviceOf(s, 5);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->format, 0x80F00000u);
    // The data range is the tag body after the id: the name, in the movie.
    const uint8_t* movie = s.movie.data();
    const auto at = std::search(s.movie.begin(), s.movie.end(), kBeepTag.begin(), kBeepTag.end());
    ASSERT_NE(at, s.movie.end());
    EXPECT_EQ(device->data, movie + (at - s.movie.begin()) + 2);
    EXPECT_EQ(device->length, 5u);
    EXPECT_GT(device->cacheState, 0);
    EXPECT_TRUE(device->playing);
    ScriptThread* root = s.core->player->Root();
    EXPECT_TRUE(root->ownsDeviceSound);
    EXPECT_TRUE(s.core->player->holdsCachedSounds);
    EXPECT_EQ(device->owner, root);
    EXPECT_EQ(root->soundMarks[0], 1);
    EXPECT_EQ(root->soundMarks[1], 3);
    // The player's stop resets the owner's marks and stops the sound.
    s.core->player->soundMixer.PlayerStop();
    EXPECT_EQ(SoundCalls(s), Lines{"PC_SI_StopSound *"});
    EXPECT_EQ(root->soundMarks[0], -1);
    EXPECT_EQ(root->soundMarks[1], -1);
    EXPECT_EQ(s.core->player->soundMixer.Active(), nullptr);
}

TEST(SwfDeviceSoundTest, SoundTagCachingFailuresByAnswer) {
    struct Case {
        int answer;
        bool error;
        bool threadMark;
    };
    for (const Case& c : {Case{-2, true, false}, Case{-3, false, true}}) {
        SCOPED_TRACE(c.answer);
        Session s;
        s.host.failing.insert("beep");
        s.host.soundFailure = c.answer;
        ASSERT_EQ(s.Load(TestMovie().Tag(248, kBeepTag).Tag(15, kStartBeepThrice).ShowFrame().End().Finish()), 1);
        s.host.lines.clear();
        s.Step();
        const Lines calls = SoundCalls(s);
        // Failed: never played, never asked again.
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind("PC_SI_CacheSound \"beep\"", 0), 0u);
        EXPECT_EQ(calls.size(), c.error ? 2u : 1u);
        if (c.error) {
            EXPECT_EQ(calls[1], "PC_SI_NotifyError 7");
        }
        const CDeviceSound* device = DeviceOf(s, 5);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->handle, nullptr);
        EXPECT_EQ(device->cacheState, c.answer);
        EXPECT_FALSE(device->playing);
        EXPECT_EQ(s.core->player->Root()->ownsDeviceSound, c.threadMark);
        EXPECT_FALSE(s.core->player->holdsCachedSounds);
    }
}

// Caching a sound first frees every other sound the player holds cached.
TEST(SwfDeviceSoundTest, CachingANewSoundFreesThePlayersCachedSoundsFirst) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Tag(248, kBeepTag).ShowFrame().End().Finish()), 1);
    s.Step();
    const CDeviceSound* beep = DeviceOf(s, 5);
    ASSERT_NE(beep, nullptr);
    ASSERT_NE(beep->handle, nullptr);
    static const char kName[] = "jingle";
    CDeviceSound jingle;
    jingle.data = reinterpret_cast<const uint8_t*>(kName);
    jingle.length = sizeof kName;
    jingle.format = 0x80F00000;
    s.host.lines.clear();
    s.core->player->soundMixer.AddSound(&jingle, 1, nullptr, 0);
    const Lines calls = SoundCalls(s);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("PC_SI_FreeCachedSound #", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "PC_SI_CacheSound \"jingle\" 7 null");
    EXPECT_EQ(calls[2].rfind("PC_SI_PlayCachedSound #", 0), 0u);
    EXPECT_EQ(beep->handle, nullptr);
    EXPECT_EQ(beep->cacheState, 0);  // cached again when next played
    EXPECT_TRUE(s.core->player->holdsCachedSounds);
    s.core->player->soundMixer.StopActiveDeviceSound();
}

// A timeline that owns the playing sound goes: the sound keeps no owner (its
// marks must not be written through a freed timeline), and a stop tag of the
// same sound stops it.
TEST(SwfDeviceSoundTest, ARemovedOwnerLeavesTheSoundWithoutOwnerAndStopTagsStopIt) {
    const Bytes inner = TestMovie().Tag(15, kStartBeepThrice).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 3)
                         .Tag(248, kBeepTag)
                         .Sprite(2, 1, inner)
                         .Place(1, 2)
                         .ShowFrame()
                         .Tag(28, Bytes{0x01, 0x00})
                         .ShowFrame()
                         .Tag(15, Bytes{0x05, 0x00, 0x20})
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    s.Step();
    CDeviceSoundMixer& mixer = s.core->player->soundMixer;
    ASSERT_NE(mixer.Active(), nullptr);
    EXPECT_NE(mixer.Active()->owner, nullptr);
    s.Step();  // the sprite is removed
    ASSERT_NE(mixer.Active(), nullptr);
    EXPECT_EQ(mixer.Active()->owner, nullptr);
    s.host.lines.clear();
    s.Step();  // sync stop
    EXPECT_EQ(SoundCalls(s), Lines{"PC_SI_StopSound *"});
    EXPECT_EQ(mixer.Active(), nullptr);
}

TEST(SwfDeviceSoundTest, MixerTypeTableGoesWithDestruct) {
    Session s;
    CDeviceSoundMixer& mixer = s.core->player->soundMixer;
    const uint32_t ids[] = {0x80000000u | 0x2000000u, 0x50000};
    mixer.Construct();
    mixer.SetupDeviceSound(2, ids);
    EXPECT_EQ(mixer.Types().size(), 2u);
    mixer.Destruct();
    EXPECT_TRUE(mixer.Types().empty());
    // The other stop names are the one stop; with nothing active they do nothing.
    s.host.lines.clear();
    mixer.RemoveAll();
    mixer.RemoveTagged(nullptr);
    EXPECT_EQ(SoundCalls(s), Lines{});
    // FreeSound frees only data the sound owns.
    CDeviceSound owned;
    owned.data = static_cast<uint8_t*>(swf::Allocate(s.core->player->Context(), 4));
    owned.length = 4;
    owned.ownsData = true;
    mixer.FreeSound(&owned);
    EXPECT_EQ(owned.data, nullptr);
    EXPECT_FALSE(owned.ownsData);
}

TEST(SwfPlatformTest, NullArgumentsOfFsCommand2AreRefusedExceptForSetSoftKeys) {
    EXPECT_TRUE(PlatformPlayer::PlatformFSCommand2NullsOkay("setsoftkeys"));
    EXPECT_TRUE(PlatformPlayer::PlatformFSCommand2NullsOkay("SetSoftKeys"));
    EXPECT_FALSE(PlatformPlayer::PlatformFSCommand2NullsOkay("escape"));
    EXPECT_FALSE(PlatformPlayer::PlatformFSCommand2NullsOkay(nullptr));
    Session s;
    ASSERT_EQ(s.Load(ScriptMovie("trace(fscommand2(\"escape\", undefined, \"e\"));"
                                 "trace(fscommand2(\"getplatform\", null));"
                                 "trace(fscommand2(\"getplatform\", \"p\"));")),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{"trace -1", "trace -1", "trace 0"}));
}

TEST(SwfPlatformTest, VibrationAndSoftKeysStopOnlyWhenMarked) {
    Session s;
    PlatformPlayer* player = s.core->player;
    player->vibrating = true;
    player->softKeysSet = true;
    player->StopVibrate();
    player->ResetSoftKeys();
    EXPECT_FALSE(player->vibrating);
    EXPECT_FALSE(player->softKeysSet);
    player->StopVibrate();  // not vibrating: nothing
    EXPECT_FALSE(player->vibrating);
}

TEST(SwfPlatformTest, CharacterRunsCharCodesSelectionAndLocaleDates) {
    // 16-bit characters to the preferred encoding: UTF-16 under flag 0x400.
    const char16_t run[] = {u'H', u'\u00E9', u'!'};
    Session wide(0x511);
    FI_Text* text = ECharToFI_TextConverter(wide.core->player, run, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, 2);
    EXPECT_EQ(text->length, 3u);
    EXPECT_EQ(static_cast<const char16_t*>(text->data)[1], u'\u00E9');
    FI_Text_Delete(text);
    EXPECT_EQ(ECharToFI_TextConverter(wide.core->player, nullptr, 2), nullptr);
    // Without it, the native 8-bit form comes from the host, which converts
    // nothing here: no text.
    Session narrow(0x111);
    EXPECT_EQ(ECharToFI_TextConverter(narrow.core->player, run, 3), nullptr);

    // Bytes as signed 8-bit values; NaN outside.
    const char bytes[] = "A\xE9";
    EXPECT_EQ(FlashStringCharCodeAt(bytes, 0), 65.0);
    EXPECT_EQ(FlashStringCharCodeAt(bytes, 1), -23.0);
    EXPECT_TRUE(std::isnan(FlashStringCharCodeAt(bytes, 2)));
    EXPECT_TRUE(std::isnan(FlashStringCharCodeAt(bytes, -1)));
    EXPECT_TRUE(std::isnan(FlashStringCharCodeAt(bytes, std::nan(""))));

    EXPECT_EQ(PlayerSelection(wide.core->player, 3), wide.core->player);
    // The host formats no dates.
    ReturnString out(wide.core->player);
    EXPECT_EQ(FlashGetLocaleDateTimeStr(wide.core->player, 0.0, 64, out.Record(), true), -1);
    EXPECT_EQ(FlashGetLocaleDateTimeStr(wide.core->player, 0.0, 64, out.Record(), false), -1);
}

}  // namespace

namespace {

Lines g_hostText;

void RecordBegin(PlatformPlayer*) { g_hostText.push_back("begin"); }
void RecordEnd(PlatformPlayer*) { g_hostText.push_back("end"); }
int RecordWidth(PlatformPlayer*, void*, const FI_Text& text) {
    g_hostText.push_back("width " + std::to_string(text.length));
    return int(text.length) * 10;
}
int RecordOut(PlatformPlayer*, void*, int32_t x, int32_t y, const FI_Text& text, const uint8_t colour[4],
              const swf::Rect& clip) {
    g_hostText.push_back("out " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(text.length) +
                         " rgba " + std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                         std::to_string(colour[2]) + " " + std::to_string(colour[3]) + " clip " +
                         std::to_string(clip.xMin) + ".." + std::to_string(clip.xMax));
    return 1;
}

TEST(SwfDeviceFontTest, DeviceModeBracketsHostTextAndMeasuresLineByLine) {
    Session s;
    PlatformEDevice device(s.core->player);
    device.host = PlatformEDevice::HostText{RecordBegin, RecordEnd, RecordWidth, RecordOut};
    g_hostText.clear();
    // Outside device mode the host's text drawing is not involved.
    device.PlatformLock(nullptr);
    device.PlatformUnlock();
    EXPECT_EQ(g_hostText, Lines{});
    device.SetMode(1);
    device.PlatformLock(nullptr);
    // Runs cut at line breaks; a carriage return is skipped.
    const std::u16string text = u"ab\ncde\r";
    EXPECT_EQ(device.DeviceModeTextWidth(text.data(), text.size()), 50);
    device.ClipRect(swf::Rect{4, 90, 0, 50});
    device.colourTransform.mul[0] = 128;  // red halved
    device.colourTransform.add[3] = -55;  // alpha lowered
    const uint8_t colour[4] = {200, 10, 20, 255};
    EXPECT_EQ(device.DeviceModeTextOut(7, 9, u"hi", 2, colour), 1);
    device.PlatformUnlock();
    EXPECT_EQ(g_hostText, (Lines{"begin", "width 2", "width 3", "out 7,9 2 rgba 100 10 20 200 clip 4..90", "end"}));
    // No host glyphs: nothing found; the size is the format's height.
    uint16_t glyphs[2] = {1, 2};
    EXPECT_EQ(device.FindPlatformGlyphs(u"ab", 2, glyphs), 0u);
    EXPECT_EQ(glyphs[1], 0xFFFF);
    EXPECT_FALSE(device.GetPlatformFontChar('a'));
    PlatformECharFormat format(s.core->player);
    format.height = 200;
    device.SetCharFormat(format, 0x10000, 5);
    EXPECT_EQ(device.GetCharFmtSize(), 200);
    EXPECT_EQ(device.Platform(), &device);
}

// An assignment whose name copy fails leaves both formats as they were:
// the source's record is not counted once more, the target keeps its own.
TEST(SwfDeviceFontTest, AFailedAssignmentChangesNeitherFormat) {
    Session s;
    PlatformECharFormat format(s.core->player);
    format.fontName.assign("a name too long to be kept in place");
    format.SetFont(&g_font);
    PlatformECharFormat target(s.core->player);
    target.SetFont(nullptr);
    s.host.failAllocation = int64_t(s.host.allocations);
    EXPECT_THROW(target = format, std::bad_alloc);
    s.host.failAllocation = -1;
    EXPECT_EQ(format.References(), 1);
    EXPECT_EQ(target.References(), 1);
    EXPECT_EQ(target.Font(), nullptr);
    EXPECT_TRUE(target.fontName.empty());
    target = format;
    EXPECT_EQ(format.References(), 2);
    EXPECT_EQ(target.fontName, format.fontName);
}

int RecordBytes(PlatformPlayer*, void*, const FI_Text& text) {
    std::string line = "width";
    const std::size_t bytes = text.length * (text.encoding == 2 ? 2 : 1);
    for (std::size_t i = 0; i < bytes; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<const uint8_t*>(text.data)[i]);
        line += hex;
    }
    g_hostText.push_back(line);
    return int(text.length) * 10;
}

// Native text is walked character by character: under Shift-JIS (932) a lead
// byte takes the byte after it, so the 0x0A inside 93 0A is no line break;
// a single-byte code page cuts there. Answers worked out by hand.
TEST(SwfDeviceFontTest, NativeTextStepsThroughDoubleByteCharacters) {
    const char bytes[] = "\x82\xA0" "A\n" "\x93\x0A" "\r" "B\xE0";
    const FI_Text text{bytes, 1, uint32_t(sizeof bytes - 1)};
    struct Case {
        int codePage;
        int width;
        Lines runs;
    };
    const Case cases[] = {
        {932, 70, {"width 82 A0 41", "width 93 0A", "width 42 E0"}},
        {1, 60, {"width 82 A0 41", "width 93", "width 42 E0"}},
    };
    for (const Case& c : cases) {
        Session s(0x511 & ~0x400u);
        s.core->player->codePage = c.codePage;
        PlatformEDevice device(s.core->player);
        device.host = PlatformEDevice::HostText{RecordBegin, RecordEnd, RecordBytes, RecordOut};
        g_hostText.clear();
        EXPECT_EQ(device.MeasureHostText(text), c.width) << c.codePage;
        EXPECT_EQ(g_hostText, c.runs) << c.codePage;
    }
    // A lead byte at the very end stands alone; UTF-16 is walked unit by unit.
    EXPECT_EQ(swf::NativeCharacterBytes(932, reinterpret_cast<const uint8_t*>("\x82"), 1), 1u);
    EXPECT_EQ(swf::NativeCharacterBytes(932, reinterpret_cast<const uint8_t*>("\xFD\x40"), 2), 1u);
    EXPECT_EQ(swf::NativeCharacterBytes(932, reinterpret_cast<const uint8_t*>("\xFC\x40"), 2), 2u);
    Session s;
    PlatformEDevice device(s.core->player);
    device.host = PlatformEDevice::HostText{RecordBegin, RecordEnd, RecordBytes, RecordOut};
    g_hostText.clear();
    const char16_t wide[] = u"\u30A2\n\u000D\u0A0D";
    EXPECT_EQ(device.MeasureHostText(FI_Text{wide, 2, 4}), 20);
    EXPECT_EQ(g_hostText, (Lines{"width A2 30", "width 0D 0A"}));
    // A text of another encoding measures nothing.
    EXPECT_EQ(device.MeasureHostText(FI_Text{"abc", 3, 3}), 0);
}

TEST(SwfDeviceFontTest, FontHooksOfTheCore) {
    struct Case {
        uint16_t flags;
        bool included;
    };
    // Font included is bit 0 of the first flag byte, embedded (outlines) bit 0 of the second.
    for (const Case& c : {Case{0x0000, false}, Case{0x0100, true}, Case{0x0001, true}, Case{0x8080, false}}) {
        swf::EditTextCharacter text(1, nullptr);
        text.flags = c.flags;
        EXPECT_EQ(TestFontIncluded(&text), c.included) << c.flags;
    }
    EXPECT_FALSE(TestFontIncluded(nullptr));
    EXPECT_EQ(PlatformFontUtils::GetFontList(nullptr, nullptr, 0), 0);
    Session s;
    ScriptThread* root = s.core->player->Root();
    EXPECT_EQ(RichEditUtils::GetDefaultPlayer(root), root);
    EXPECT_EQ(RichEditUtils::GetDefaultFontTag(37), 37);
}

}  // namespace

namespace {

// The focus frame of a drawn frame: its colour and its 24 corners (a frame
// two pixels wide inside the clip's box, quarter pixels); "" when none.
std::string FocusFrame(const Lines& lines) {
    std::string colour;
    for (const std::string& line : lines) {
        if (line.rfind("PC_SI_SetColor ", 0) == 0) {
            colour = line.substr(15);
        } else if (line.rfind("PC_SI_FeedVertexCache ", 0) == 0 && line.find(" 24 0 ") != std::string::npos) {
            return colour + " |" + line.substr(line.find(" 24 0 ") + 5);
        }
    }
    return "";
}

// Clip b at pixels (100, 50) and c at (200, 50), each 20 x 10: worked by hand
// in quarter pixels, top bar, bottom bar, left and right bars.
const std::string kFrameB =
    " 400,200 480,200 480,208 480,208 400,208 400,200 400,232 480,232 480,240 480,240 400,240 400,232"
    " 400,208 408,208 408,232 408,232 400,232 400,208 472,208 480,208 480,232 480,232 472,232 472,208";
const std::string kFrameC =
    " 800,200 880,200 880,208 880,208 800,208 800,200 800,232 880,232 880,240 880,240 800,240 800,232"
    " 800,208 808,208 808,232 808,232 800,232 800,208 872,208 880,208 880,232 880,232 872,232 872,208";

// Tab gives the keyboard focus to the next button clip (one with a press,
// release or roll handler) in drawing order, wrapping; the focused clip is
// framed in the focus rectangle colour on top of the frame unless its
// "_focusrect" (else the main timeline's) is false, and a new colour from
// "setfocusrectcolor" is what the next frame shows.
TEST(SwfKeyboardFocusTest, TabFramesTheNextButtonClipInTheFocusRectangleColour) {
    struct Case {
        const char* script;
        std::string afterTabs[3];
    };
    const std::string yellow = "255 255 0 255 |";
    const Case cases[] = {
        {"", {yellow + kFrameB, yellow + kFrameC, yellow + kFrameB}},
        {"_focusrect = false;", {"", "", ""}},
        {"c._focusrect = false;", {yellow + kFrameB, "", yellow + kFrameB}},
        {"_focusrect = false; b._focusrect = true;", {yellow + kFrameB, "", yellow + kFrameB}},
        {"b._visible = false;", {"", yellow + kFrameC, ""}},  // hidden: focused, not framed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Bytes block;
        std::string message;
        ASSERT_TRUE(zwk::CompileScript(
            std::string("b.onRelease = function() {}; c.onPress = function() {}; ") + c.script + " stop();", block,
            message))
            << message;
        const Bytes inner = TestMovie().Place(1, 1).ShowFrame().End().Tags();
        Session s;
        ASSERT_EQ(s.Load(TestMovie()
                             .Rectangle(1, 20, 10, 0x0000FFFF)
                             .Sprite(2, 1, inner)
                             .Place(1, 2, 0, 0, "a")  // no handler: never focused
                             .Place(2, 2, 100, 50, "b")
                             .Place(3, 2, 200, 50, "c")
                             .Tag(12, block)
                             .ShowFrame()
                             .End()
                             .Finish()),
                  1);
        s.Step();
        EXPECT_EQ(FocusFrame(s.StepLines()), "");  // no focus yet
        const FI_KeyInfo tab{0, 9, 0, nullptr};
        for (const std::string& expected : c.afterTabs) {
            ASSERT_EQ(FI_OfferKeyEvent(s.core, &tab, 16), 1);
            ASSERT_EQ(FI_OfferKeyEvent(s.core, &tab, 17), 1);
            EXPECT_EQ(FocusFrame(s.StepLines()), expected);
        }
    }
    // A new colour is the next frame's; a movie without button clips has no focus.
    Bytes block;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("b.onRelease = function() {}; stop();", block, message)) << message;
    const Bytes inner = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Rectangle(1, 20, 10, 0x0000FFFF)
                         .Sprite(2, 1, inner)
                         .Place(2, 2, 100, 50, "b")
                         .Tag(12, block)
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    s.Step();
    const FI_KeyInfo tab{0, 9, 0, nullptr};
    ASSERT_EQ(FI_OfferKeyEvent(s.core, &tab, 16), 1);
    EXPECT_EQ(FocusFrame(s.StepLines()), yellow + kFrameB);
    PlatformPlayer* player = s.core->player;
    swf::Vector<swf::String> texts{swf::Allocator<swf::String>(player->Context())};
    for (const char* t : {"setfocusrectcolor", "300", "-5", "128"}) {
        texts.emplace_back(t, swf::Allocator<char>(player->Context()));
    }
    EXPECT_EQ(player->FsCommand2(texts, nullptr), 1);
    EXPECT_EQ(FocusFrame(s.StepLines()), "255 0 128 255 |" + kFrameB);
    EXPECT_EQ(FocusFrame(s.StepLines()), "255 0 128 255 |" + kFrameB);

    Session none;
    ASSERT_EQ(none.Load(TestMovie().Rectangle(1, 20, 10, 0x0000FFFF).Place(1, 1).ShowFrame().End().Finish()), 1);
    none.Step();
    ASSERT_EQ(FI_OfferKeyEvent(none.core, &tab, 16), 1);
    EXPECT_EQ(FocusFrame(none.StepLines()), "");
}

}  // namespace
