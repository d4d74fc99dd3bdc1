// Display lists, loops and sprites; the custom tags' call-outs; fonts that
// load later; key and pointer offers; entries called from inside call-outs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "tests/platform/swf/SwfSession.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swftest::Body;
using swftest::Bytes;
using swftest::Matching;
using swftest::Session;
using swftest::TestMovie;

// "depth:id@x,y" per object, sprites' children in brackets.
std::string Describe(const ScriptThread* thread) {
    // Walks the list in the order the thread holds it, so the expected strings also check the
    // depth order. Sprites recurse: a sprite 3 named a at depth 1 with one shape inside reads
    // 1:3@10,0'a'[1:1@0,0]. Clips made by a script show id 0.
    std::string out;
    for (const SObject* o : thread->DisplayList()) {
        if (!out.empty()) {
            out += ' ';
        }
        // Matrix offsets are in twentieths of a pixel; 200 prints as 10, and a fraction of a pixel
        // is cut off.
        out += std::to_string(o->depth) + ":" + std::to_string(o->character->id) + "@" +
               std::to_string(int(o->matrix.tx / 20)) + "," + std::to_string(int(o->matrix.ty / 20));
        if (!o->name.empty()) {
            out += "'" + std::string(o->name.c_str()) + "'";
        }
        // Tests the thread and not its content, so an empty clip still prints a pair of brackets
        // and differs from a shape.
        if (o->thread != nullptr) {
            out += "[" + Describe(o->thread) + "]";
        }
    }
    return out;
}

// What the root shows after a step (as Describe says) and the trace lines
// the step printed.
using Step = std::pair<std::string, std::vector<std::string>>;

// StepLines clears the host's log and then runs one tick, so it must come before Describe, and
// each trace list holds that step's lines alone.
void ExpectSteps(Session& s, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(Matching(s.StepLines(), "trace "), steps[i].second) << "step " << i;
        EXPECT_EQ(Describe(s.core->player->Root()), steps[i].first) << "step " << i;
    }
}

// Plays a movie in a session of its own and describes the root after each tick; the first entry is
// the state after the first frame, not before it.
std::vector<std::string> Play(const Bytes& movie, int steps) {
    Session s;
    EXPECT_EQ(s.Load(movie), 1);
    std::vector<std::string> frames;
    for (int i = 0; i < steps; ++i) {
        EXPECT_EQ(s.Step(), 0);
        frames.push_back(Describe(s.core->player->Root()));
    }
    return frames;
}

// Each case lists one string per tick, and the number of strings also sets how many ticks are
// played. A list longer than the movie's frame count thus checks the loop: the three-frame case
// expects frame 1 again at its fourth entry.
TEST(SwfTimelineTest, DisplayListAndLoopTable) {
    struct Case {
        const char* what;
        Bytes movie;
        std::vector<std::string> frames;
    };
    // Two frames that differ in position alone, 0 and then 5, so that the description tells which
    // frame the sprite is on. Under a one-frame root it alternates, which shows that the root does
    // not start it afresh at each tick.
    const Bytes spriteTags = TestMovie()
                                 .Place(1, 1, 0, 0)
                                 .ShowFrame()
                                 .Move(1, 5, 0)
                                 .ShowFrame()
                                 .End()
                                 .Tags();
    // A sprite that places itself: nesting stops at a fixed depth.
    const Bytes selfTags = TestMovie().Place(1, 3).Place(2, 1).ShowFrame().End().Tags();
    const std::vector<Case> cases = {
        {"place, move, remove, loop",
         TestMovie(100, 100, 0x1E00, 3)
             .Rectangle(1, 10, 10, 0xFF0000FF)
             .Rectangle(2, 10, 10, 0x00FF00FF)
             .Place(1, 1, 0, 0, "a")
             .ShowFrame()
             .Move(1, 10, 0)
             .ShowFrame()
             .Remove(1)
             .Place(2, 2, 20, 20)
             .ShowFrame()
             .End()
             .Finish(),
         {"1:1@0,0'a'", "1:1@10,0'a'", "2:2@20,20", "1:1@0,0'a'", "1:1@10,0'a'"}},
        {"unknown id places nothing",
         TestMovie().Rectangle(1, 10, 10, 0xFF).Place(1, 7).Place(2, 1).ShowFrame().End().Finish(),
         {"2:1@0,0", "2:1@0,0"}},
        {"first definition stands",
         TestMovie()
             .Rectangle(1, 10, 10, 0xFF0000FF)
             .Tag(2, Body([](auto& o) { o.U16(1); }))  // a broken second id 1 is not even read
             .Place(1, 1)
             .ShowFrame()
             .Finish(),
         {"1:1@0,0"}},
        {"sprite plays its own frames under a still root",
         TestMovie().Rectangle(1, 10, 10, 0xFF).Sprite(2, 2, spriteTags).Place(1, 2, 50, 0).ShowFrame().End().Finish(),
         {"1:2@50,0[1:1@0,0]", "1:2@50,0[1:1@5,0]", "1:2@50,0[1:1@0,0]"}},
        {"move with a new character keeps depth and matrix",
         TestMovie(100, 100, 0x1E00, 2)
             .Rectangle(1, 10, 10, 0xFF)
             .Rectangle(2, 10, 10, 0xFF)
             .Place(1, 1, 3, 4)
             .ShowFrame()
             .Tag(26, Body([](auto& o) {
                 // Move and character flags without the matrix flag 0x04: character 2 takes over
                 // depth 1 and stays at 3,4, where character 1 was placed.
                 o.U8(0x03);
                 o.U16(1);
                 o.U16(2);
             }))
             .ShowFrame()
             .End()
             .Finish(),
         {"1:1@3,4", "1:2@3,4", "1:1@3,4"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Play(c.movie, int(c.frames.size())), c.frames) << c.what;
    }
    // Self-placing sprite: as deep as the limit, then nothing more.
    Session s;
    // Sprite 3 places itself at depth 1 and a shape at depth 2, so each level would open another
    // one without end if the player set no limit.
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 10, 10, 0xFF).Sprite(3, 1, selfTags).Place(1, 3).ShowFrame().Finish()), 1);
    EXPECT_EQ(s.Step(), 0);
    int depth = 0;
    // Follows the first object of each list downwards and counts the sprites met, ending at an
    // empty list or at an object without a thread. The count must equal the player's limit
    // exactly, neither one less nor one more.
    for (const ScriptThread* t = s.core->player->Root(); !t->DisplayList().empty() && t->DisplayList()[0]->thread;
         t = t->DisplayList()[0]->thread) {
        ++depth;
    }
    EXPECT_EQ(depth, PlatformPlayer::MaxNesting);
}

// Placements in descending depth order, under and between clips a script
// attached, a replacement, a removal, and the loop back to frame 1 that takes
// what the tags placed (top depth first, as the unload handlers say) and
// keeps what the script attached.
TEST(SwfTimelineTest, DescendingPlacementsAmongAttachedClipsAndTheLoop) {
    // The frame script runs again when the movie loops. The test on n lets its body work just
    // once, so the clips are attached once and the unload handlers sit on the first a and b, not
    // on those placed after the loop.
    Bytes script;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("if (n == undefined) { n = 0; this.createEmptyMovieClip(\"top\", 9);"
                                   " this.createEmptyMovieClip(\"mid\", 2);"
                                   " a.onUnload = function() { trace(\"unload a\"); };"
                                   " b.onUnload = function() { trace(\"unload b\"); }; }",
                                   script, message))
        << message;
    const Bytes spriteTags = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 3)
                         .Rectangle(1, 10, 10, 0xFF0000FF)
                         .Rectangle(2, 10, 10, 0x00FF00FF)
                         .Sprite(3, 1, spriteTags)
                         .Place(5, 3, 50, 0, "b")
                         .Place(4, 1, 40, 0)
                         .Place(3, 1, 30, 0)
                         .Place(1, 3, 10, 0, "a")
                         .Tag(12, script)
                         .ShowFrame()
                         .Place(8, 1, 80, 0)
                         .Place(7, 1, 70, 0)
                         .Place(8, 2, 80, 8)  // new objects at taken depths
                         .Move(7, 72, 0)
                         .Place(4, 2, 44, 4)
                         .Remove(3)
                         .Place(6, 2, 60, 0)
                         .Place(0, 2, 0, 9)
                         .Place(10, 1, 100, 0)
                         .ShowFrame()
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The attached clips sit at depths 2 and 9 with id 0 and empty brackets, sorted among the
    // placed objects although the tags came in the order 5, 4, 3, 1.
    const std::string first = "1:3@10,0'a'[1:1@0,0] 2:0@0,0'mid'[] 3:1@30,0 4:1@40,0 5:3@50,0'b'[1:1@0,0] 9:0@0,0'top'[]";
    // Traced from the second frame's tags: depth 8 is placed twice and ends as character 2 at
    // 80,8; 7 moves from 70 to 72; 4 becomes character 2 at 44,4; 3 is removed; 0 and 10 land
    // below and above the others.
    const std::string second = "0:2@0,9 1:3@10,0'a'[1:1@0,0] 2:0@0,0'mid'[] 4:2@44,4 5:3@50,0'b'[1:1@0,0] 6:2@60,0 "
                               "7:1@72,0 8:2@80,8 9:0@0,0'top'[] 10:1@100,0";
    // The third frame has no tags of its own and shows the second one's list. At the loop, b at
    // depth 5 goes before a at depth 1. The last step prints nothing, because the new instances
    // carry no handlers.
    const std::vector<Step> steps = {
        {first, {}},
        {second, {}},
        {second, {}},
        {first, {"trace unload b", "trace unload a"}},
        {second, {}},
    };
    ExpectSteps(s, steps);
}

// A frame that removes and replaces among its placements: the top object
// goes and a new one lands above where it was, removed depths are placed
// again, a replacement is removed in the same frame, an object placed below
// all; removing or moving what is not there does nothing. The unload handlers
// queue in the order the objects went.
TEST(SwfTimelineTest, RemovalsAndReplacementsWithinOneFrame) {
    // Five named sprites get one handler each, so the trace tells which instance went and when.
    // The guard on n keeps the handlers off the instances that the loop places later.
    Bytes script;
    std::string message;
    ASSERT_TRUE(zwk::CompileScript("if (n == undefined) { n = 0;"
                                   " a.onUnload = function() { trace(\"unload a\"); };"
                                   " b.onUnload = function() { trace(\"unload b\"); };"
                                   " c.onUnload = function() { trace(\"unload c\"); };"
                                   " d.onUnload = function() { trace(\"unload d\"); };"
                                   " e.onUnload = function() { trace(\"unload e\"); }; }",
                                   script, message))
        << message;
    const Bytes spriteTags = TestMovie().Place(1, 1).ShowFrame().End().Tags();
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Rectangle(1, 10, 10, 0xFF0000FF)
                         .Rectangle(2, 10, 10, 0x00FF00FF)
                         .Sprite(3, 1, spriteTags)
                         .Place(1, 3, 10, 0, "a")
                         .Place(2, 3, 20, 0, "b")
                         .Place(3, 3, 30, 0, "c")
                         .Place(4, 1, 40, 0)
                         .Place(5, 3, 50, 0, "d")
                         .Place(6, 3, 60, 0, "e")
                         .Tag(12, script)
                         .ShowFrame()
                         .Remove(6)
                         .Place(7, 1, 70, 0)
                         .Place(6, 2, 66, 0)
                         .Remove(2)
                         .Place(2, 1, 22, 0)
                         .Remove(2)
                         .Place(3, 2, 33, 0)
                         .Remove(9)
                         .Move(4, 44, 0)
                         .Remove(5)
                         .Move(5, 55, 0)
                         .Remove(1)
                         .Place(0, 2, 0, 0)
                         .Place(8, 2, 80, 0)
                         .Remove(8)
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    const std::string first = "1:3@10,0'a'[1:1@0,0] 2:3@20,0'b'[1:1@0,0] 3:3@30,0'c'[1:1@0,0] 4:1@40,0 "
                              "5:3@50,0'd'[1:1@0,0] 6:3@60,0'e'[1:1@0,0]";
    // What is left after all tags of frame 2: depth 2 was refilled and removed again, 8 came and
    // went, 5 and 1 are gone, and 3 holds the replacement. The calls for depth 9 and for the
    // emptied depth 5 leave no mark.
    const std::string second = "0:2@0,0 3:2@33,0 4:1@44,0 6:2@66,0 7:1@70,0";
    // The handlers follow the tags: e by Remove(6), b by the first Remove(2), c by the placement
    // over depth 3, d by Remove(5), a by Remove(1). The objects present at the loop are plain
    // shapes without handlers, so the third step prints nothing.
    const std::vector<Step> steps = {
        {first, {}},
        {second, {"trace unload e", "trace unload b", "trace unload c", "trace unload d", "trace unload a"}},
        {first, {}},
    };
    ExpectSteps(s, steps);
}

// Ids defined from the largest down, with the extremes and repeats among
// them: each id finds its own (first) definition, in this movie only.
TEST(SwfTimelineTest, DescendingAndRepeatedIdsFindTheirFirstDefinition) {
    TestMovie movie;
    // Each rectangle's width marks its definition: ids 1 to 300 are as wide as their number, 0 is
    // 3 wide and 0xFFFF is 7. A width of 999 marks a repeat, so finding it would mean that a later
    // definition had won.
    movie.Rectangle(0xFFFF, 7, 1, 0xFF);
    for (int id = 300; id >= 1; --id) {
        movie.Rectangle(uint16_t(id), id, 1, 0xFF);
        if (id == 300 || id == 150 || id == 1) {
            movie.Rectangle(uint16_t(id), 999, 1, 0xFF);  // taken: the first stands
        }
    }
    movie.Rectangle(0, 3, 1, 0xFF).Rectangle(0xFFFF, 999, 1, 0xFF).Place(1, 1).Place(2, 0xFFFF);
    Session s;
    ASSERT_EQ(s.Load(movie.ShowFrame().End().Finish()), 1);
    EXPECT_EQ(s.Step(), 0);
    EXPECT_EQ(Describe(s.core->player->Root()), "1:1@0,0 2:65535@0,0");
    PlatformPlayer* player = s.core->player;
    // Answers the width in pixels, -1 for an id that is not found and -2 for a character that is
    // no shape. It also checks that the character found carries the id and movie number asked for,
    // so a neighbour of the right width would not pass.
    const auto width = [player](uint32_t movieNumber, uint16_t id) -> int {
        const swf::Character* c = player->FindCharacter(movieNumber, id);
        if (c == nullptr) {
            return -1;
        }
        EXPECT_EQ(c->id, id);
        EXPECT_EQ(c->movie, movieNumber);
        return c->kind == swf::CharacterKind::Shape ? static_cast<const swf::ShapeCharacter*>(c)->bounds.xMax / 20
                                                    : -2;
    };
    // Looks up each id in turn, so a wrong step in the search shows up wherever in the range it
    // happens; 301 below falls in the gap between 300 and 0xFFFF.
    for (int id = 1; id <= 300; ++id) {
        EXPECT_EQ(width(0, uint16_t(id)), id) << id;
    }
    EXPECT_EQ(width(0, 0), 3);
    EXPECT_EQ(width(0, 0xFFFF), 7);
    EXPECT_EQ(width(0, 301), -1);
    EXPECT_EQ(width(1, 1), -1);  // no other movie's
}

TEST(SwfTimelineTest, GradientTagKeepsSixteenStopsAsRedGreenBlueAlpha) {
    Session s;
    const Bytes gradient = Body([](auto& o) {
        o.U16(9);
        o.U8(0x13);  // mode 3, entries carry alpha
        // Twenty entries are announced and written, more than are kept. The three bytes after the
        // count must be skipped, or each following entry would be read from the wrong offset.
        o.U8(20);
        o.U8(0xEE);  // the three ignored count bytes
        o.U8(0xEE);
        o.U8(0xEE);
        for (int i = 0; i < 20; ++i) {
            // The position rises by 10 and the alpha by 1 with each entry, so a stop names its
            // source: entry 2 must read 20:11223342.
            o.U8(uint8_t(i * 10));
            o.U8(0x11);
            o.U8(0x22);
            o.U8(0x33);
            o.U8(uint8_t(0x40 + i));
        }
    });
    ASSERT_EQ(s.Load(TestMovie().Tag(250, gradient).ShowFrame().Finish()), 1);
    const auto lines = Matching(s.StepLines(), "PC_SI_CreateGradient");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 66), "PC_SI_CreateGradient [count 16 mode 3 0:11223340 10:11223341 20:11");
    // The sixteenth entry has position 15 * 10 = 150 and alpha 0x40 + 15 = 0x4F. The closing
    // bracket right after it shows that no seventeenth stop was passed on.
    EXPECT_NE(lines[0].find(" 150:1122334F]"), std::string::npos) << lines[0];
}

TEST(SwfTimelineTest, SoundThatCannotBeCachedReportsErrorSeven) {
    struct Case {
        int answer;
        std::vector<int> errors;
    };
    // The same missing sound under two host answers: -2 is reported as error 7, while -3 is passed
    // over in silence. In both cases the step itself still answers 0, so a lost sound does not
    // stop the movie.
    for (const Case& c : {Case{-2, {7}}, Case{-3, {}}}) {
        Session s;
        s.host.failing.insert("missing");
        s.host.soundFailure = c.answer;
        ASSERT_EQ(s.Load(TestMovie().Tag(248, Body([](auto& o) {
                                              o.U16(4);
                                              o.String("missing");
                                          }))
                             .ShowFrame()
                             .Finish()),
                  1);
        EXPECT_EQ(s.Step(), 0);
        EXPECT_EQ(s.host.errors, c.errors);
    }
}

// Writes either of the two localized font tags. Code 251 carries a further name and a flag byte
// between the default font and the pairs; code 252 goes straight to the count. The second pair's
// language is in capitals on purpose, as the test asks for it in small letters.
Bytes LocalizedFont(uint16_t code) {
    return TestMovie()
        .Tag(code, Body([&](auto& o) {
            o.U16(5);
            o.String("font_default.vfd");
            if (code == 251) {
                o.String("Menu");
                o.U8(0x80);
            }
            o.U16(2);
            o.String("de");
            o.String("font_de.vfd");
            o.String("JA");
            o.String("font_ja.vfd");
        }))
        .ShowFrame()
        .Finish();
}

TEST(SwfTimelineTest, LocalizedFontPicksTheLanguagesFont) {
    struct Case {
        const char* language;
        uint16_t code;
        std::vector<std::string> acquired;
    };
    // With no language set, the default font is taken. A language that is set must match a pair,
    // without regard to case: ja finds JA, while fr matches nothing and does not fall back to the
    // default.
    const std::vector<Case> cases = {
        {nullptr, 251, {"PC_SI_AcquireFont \"font_default.vfd\" clip1 -> #3"}},
        {"de", 251, {"PC_SI_AcquireFont \"font_de.vfd\" clip1 -> #3"}},
        {"ja", 252, {"PC_SI_AcquireFont \"font_ja.vfd\" clip1 -> #3"}},
        {"fr", 252, {}},  // no pair for the language: no font, default or not
    };
    for (const Case& c : cases) {
        Session s;
        if (c.language != nullptr) {
            // Set before the movie is loaded and stepped, because the font is asked for during the
            // first step.
            EXPECT_EQ(FI_SetLanguage(s.core, c.language), 1);
        }
        ASSERT_EQ(s.Load(LocalizedFont(c.code)), 1);
        // The space at the end of the prefix matters: without it the PC_SI_AcquireFontTag lines
        // would match as well.
        EXPECT_EQ(Matching(s.StepLines(), "PC_SI_AcquireFont "), c.acquired) << (c.language ? c.language : "none");
    }
}

TEST(SwfTimelineTest, LoadingFontsQueueAndCompleteLastQueuedFirst) {
    Session s;
    // Keeps each font in loading for one step. The first tick can therefore just ask for the two
    // fonts, and the second finds both ready.
    s.host.loadSteps = 1;
    ASSERT_EQ(s.Load(TestMovie().FontByName(5, "a.vfd").FontByName(6, "b.vfd").ShowFrame().Finish()), 1);
    const auto first = s.StepLines();
    EXPECT_EQ(Matching(first, "PC_SI_AcquireFontTag"), std::vector<std::string>{});
    // The interval comes from the movie's rate: 1000 / 30 frames, cut to 33 milliseconds.
    EXPECT_EQ(s.host.intervalMs, 33u);
    const auto second = s.StepLines();
    // Font 5 was asked for first and is #3, font 6 is #4. The later one completes first, so code
    // that depends on the order of definition must not rely on the order of completion.
    EXPECT_EQ(Matching(second, "PC_SI_AcquireFontTag"),
              (std::vector<std::string>{"PC_SI_AcquireFontTag #4", "PC_SI_AcquireFontTag #3"}));
    const auto* font = s.core->player->FindCharacter(5);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->kind, swf::CharacterKind::Font);
    EXPECT_EQ(static_cast<const swf::FontCharacter*>(font)->codes.size(), 95u);
}

TEST(SwfTimelineTest, FailedFontIsReleasedAndDefinesNothing) {
    Session s;
    s.host.failing.insert("gone.vfd");
    ASSERT_EQ(s.Load(TestMovie().FontByName(5, "gone.vfd").ShowFrame().Finish()), 1);
    s.Step();
    EXPECT_EQ(s.core->player->FindCharacter(5), nullptr);
    // Counted while the session is still alive, so the failed font was released during the step
    // and not by the clean-up at the end.
    EXPECT_EQ(s.host.LiveObjects(), 0);
}

// Each row pairs start flags with one key and one event. Flag 0x1, contained in 0x511, makes the
// core turn down 998 and 999. Code 39 is the reverse case: it needs 0x1 or 0x20000000 and is
// refused with 0x10 alone.
TEST(SwfTimelineTest, KeyOffersTable) {
    struct Case {
        const char* what;
        uint32_t flags;
        int code;
        int event;
        int taken;
    };
    const std::vector<Case> cases = {
        {"down", 0x511, 65, 16, 1},          {"up", 0x511, 65, 17, 1},
        {"repeat", 0x511, 65, 18, 1},        {"event 19", 0x511, 65, 19, 0},
        {"998 with 0x1", 0x511, 998, 16, 0}, {"999 with 0x1", 0x511, 999, 16, 0},
        {"999 without 0x1", 0x10, 999, 16, 1}, {"37 with 0x1", 0x511, 37, 16, 1},
        {"39 without 0x1", 0x10, 39, 16, 0}, {"39 with 0x20000000", 0x20000010, 39, 16, 1},
    };
    for (const Case& c : cases) {
        Session s(c.flags);
        ASSERT_EQ(s.Load(TestMovie().ShowFrame().Finish()), 1);
        const FI_KeyInfo key{0, uint16_t(c.code), 0, nullptr};
        // The movie is loaded but no tick has run yet, so even a key that is accepted later is
        // refused here.
        EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 16), 0) << c.what << ": before the first step";
        s.Step();
        EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, c.event), c.taken) << c.what;
        EXPECT_EQ(FI_OfferKeyEvent(s.core, nullptr, 16), 0);
    }
}

// Each offer's answer says whether it was queued, and the queue is read once at the end. Seven
// entries must remain, four for keys and three for the pointer; the refused offers leave no trace.
TEST(SwfTimelineTest, OffersQueueInOrderAndPointerLeavesToNowhere) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().ShowFrame().Finish()), 1);
    s.Step();
    // Sets a view of 100 x 50, replacing the 640 x 480 that Load asked for. Its last column is 99,
    // so x = 100 below is just outside.
    FI_InitHardwareRendering(s.core, 100, 50, 54);
    const FI_KeyInfo key{0, 65, 0, nullptr};
    s.host.timeMs = 1000;
    EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 16), 1);
    s.host.timeMs = 1100;
    EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 18), 1);
    s.host.timeMs = 1250;
    EXPECT_EQ(FI_OfferKeyEvent(s.core, &key, 18), 1);  // a repeat after a repeat: down first
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 10, 20, 32, 0), 1);
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 100, 20, 32, 0), 0);  // outside, not a move
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 100, 20, 34, 0), 1);  // last position was inside
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 100, 20, 34, 0), 0);  // now it is nowhere
    // Event 33 is taken although the point is outside and the pointer has already left; it is
    // queued without a position. Event 36 in the next call is refused even inside the view.
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 100, 99, 33, 0), 1);
    EXPECT_EQ(FI_OfferMouseEvent(s.core, 0, 1, 5, 5, 36, 0), 0);
    std::vector<std::string> queue;
    // INT_MIN as x is the mark for a pointer outside the view, printed as a word so that the
    // expected list stays readable.
    for (const SwfInputEvent& e : s.core->player->QueuedInput()) {
        queue.push_back(std::to_string(e.kind) + " " + std::to_string(e.event) + " " + std::to_string(e.code) + " " +
                        (e.x == INT_MIN ? "nowhere" : std::to_string(e.x) + "," + std::to_string(e.y)));
    }
    // Three key offers give four entries: the repeat at 1250 follows another repeat and brings an
    // extra 16 in front of its 18.
    EXPECT_EQ(queue, (std::vector<std::string>{"0 16 65 0,0", "0 18 65 0,0", "0 16 65 0,0", "0 18 65 0,0", "2 32 1 10,20",
                                               "2 34 1 nowhere", "2 33 1 nowhere"}));
    // Measured from the first down at 1000 to the last repeat at 1250. The extra down event did
    // not restart the count.
    EXPECT_EQ(s.core->player->keyPressDuration, 250u);
}

TEST(SwfTimelineTest, SendEventAnswersSixOnceInitialised) {
    Session s;
    const FI_Text text{"x", 1, 1};
    ASSERT_EQ(s.Load(TestMovie().ShowFrame().Finish()), 1);
    EXPECT_EQ(FI_SendEvent(s.core, 1, &text), 0);
    s.Step();
    EXPECT_EQ(FI_SendEvent(s.core, 1, &text), 6);
    // The same steps with the flags cut down to 0x1 answer 0 after the first tick too, so having
    // been stepped is not enough on its own.
    Session off(0x1);
    ASSERT_EQ(off.Load(TestMovie().ShowFrame().Finish()), 1);
    off.Step();
    EXPECT_EQ(FI_SendEvent(off.core, 1, &text), 0);
}

// Entries called from inside a call-out.
PC_Object* g_core = nullptr;
// Answers of the calls made inside the call-out, in call order. They are kept in globals because
// the replacement call-out is a lambda without captures.
std::vector<int> g_nested;
bool g_destroyInside = false;

TEST(SwfTimelineTest, EntriesInsideCallOutsAreRefusedAndDestructionWaits) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 10, 10, 0xFF).Place(1, 1).ShowFrame().Finish()), 1);
    SI_CalloutTable table = s.host.Table();
    g_core = s.core;
    g_nested.clear();
    // Reached while FI_Update draws, so the calls in here are nested in an entry that is still
    // running. Play and update must both be refused with 6, and FI_IsInsideFI_Func must report the
    // nesting.
    table.SI_BeginRendering = [](PC_Object*) {
        g_nested.push_back(FI_Update(g_core, 0));
        g_nested.push_back(FI_DoPlayNoUpdate(g_core, true, 1));
        g_nested.push_back(FI_IsInsideFI_Func(g_core) ? 1 : 0);
        if (g_destroyInside) {
            FI_DestroyPlayer(g_core);
            g_nested.push_back(g_core->player != nullptr ? 1 : 0);  // still alive inside
        }
    };
    SI_SetCalloutTable(&table);
    // Moves the clock by 100 ms, well past one frame interval, because this test calls the entries
    // directly and not through Step.
    s.host.clockUs += 100000;
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 0);
    EXPECT_EQ(FI_Update(s.core, 0), 0);
    EXPECT_EQ(g_nested, (std::vector<int>{6, 6, 1}));
    // Second round: the call-out also destroys the core. The outer FI_Update still uses the
    // player, so it has to survive until that call ends; the fourth entry in the list records
    // this.
    g_destroyInside = true;
    g_nested.clear();
    EXPECT_EQ(FI_Update(s.core, 0), 1);  // destroyed on the way out
    EXPECT_EQ(g_nested, (std::vector<int>{6, 6, 1, 1}));
    // The core is gone already, and a pointer left here would make the session's destructor
    // destroy it a second time.
    s.core = nullptr;
    g_destroyInside = false;
    // The local table ends with this scope before the session does, so the host's own table is put
    // back while both still exist.
    SI_SetCalloutTable(&s.host.Table());
    EXPECT_EQ(s.host.liveBlocks, 0);
}

// These call-outs answer constants even for a null core. The buffer has no terminator, hence the
// comparison of exactly four bytes, which shows that a failed language query leaves the caller's
// memory alone.
TEST(SwfTimelineTest, FixedAnswers) {
    char buffer[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(PC_SI_GetLanguage(nullptr, buffer), -1);
    EXPECT_EQ(std::memcmp(buffer, "keep", 4), 0);
    EXPECT_EQ(PC_SI_StartVibrate(nullptr), 1);
    EXPECT_EQ(PC_SI_StopVibrate(nullptr), -1);
    EXPECT_EQ(PC_SI_GetLockedFrameBuffer(nullptr), 0);
    EXPECT_EQ(PC_SI_DoFsCommand(nullptr, "x"), 0);
}

// Three distinct answers to keep apart: -1 for an empty size, 1 for success and 0 for a null core.
TEST(SwfTimelineTest, InitHardwareRenderingRefusesAnEmptySize) {
    Session s;
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 0, 10, 54), -1);
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 10, 10, 54), 1);
    EXPECT_EQ(FI_InitHardwareRendering(nullptr, 10, 10, 54), 0);
}

// Load already made a first buffer, so the successful call below is a replacement and raises the
// flag. A width of 0x8000 is refused with 0, an empty one with -1, and neither may touch the flag.
TEST(SwfTimelineTest, ReplacingTheBitBufferMarksAnUpdatePendingUntilTheNextDraw) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 20, 10, 0x30A040FF).Place(1, 1).ShowFrame().Finish()), 1);
    s.Step();
    PlatformPlayer* player = s.core->player;
    EXPECT_FALSE(player->updatePending) << "drawn";
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 0, 10, 54), -1);
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 0x8000, 10, 54), 0);
    EXPECT_FALSE(player->updatePending) << "refused sizes replace nothing";
    EXPECT_EQ(FI_InitHardwareRendering(s.core, 320, 240, 54), 1);
    EXPECT_TRUE(player->updatePending);
    s.Step();
    EXPECT_FALSE(player->updatePending) << "the draw paid it";

    // Not loaded on purpose: Load would create the first buffer itself, and the call below would
    // then be a replacement.
    Session fresh;
    EXPECT_EQ(FI_InitHardwareRendering(fresh.core, 10, 10, 54), 1);
    EXPECT_FALSE(fresh.core->player->updatePending) << "the first buffer replaces none";
}

// Our movies, mutated: flipped bits, changed lengths and counts, cut short;
// ten steps with loading resources each; everything freed at the end.
TEST(SwfTimelineTest, MutatedMoviesNeverCrashAndFreeEverything) {
    // Refers to characters 3 and 4, which the first movie below defines before its sprite.
    const Bytes spriteTags = TestMovie().Place(1, 3).Place(2, 4, 4, 4, "label").ShowFrame().Move(1, 2, 2).ShowFrame().End().Tags();
    const std::vector<Bytes> movies = {
        TestMovie(64, 64, 0x1E00, 2)
            .Background(1, 2, 3)
            .Texture(1, 8, 8, "tex")
            .FontByName(2, "f.vfd")
            .Rectangle(3, 20, 10, 0, 1, 8, 8)
            .EditText(4, 60, 20, 2, 12, "Go on")
            .Sprite(5, 2, spriteTags)
            .Place(1, 5, 3, 3, "button")
            .Place(2, 3, 0, 40, "", 3)
            .ShowFrame()
            .Remove(1)
            .ShowFrame()
            .End()
            .Finish(),
        LocalizedFont(251),
        [] {
            swf::RecordingHost host;
            // A third kind of input: the bytes the library itself writes when it wraps a texture,
            // taken from the host's file buffer.
            FI_WrapVeskTextureToSWF("t", 3, 5, &host);
            return host.fileBuffer;
        }(),
    };
    // A fixed seed gives the same sequence in each run, so the number printed on failure leads
    // back to the same bytes. The index modulo three gives each movie 400 rounds.
    std::mt19937 rng(2401);
    for (int i = 0; i < 1200; ++i) {
        Bytes bytes = movies[i % movies.size()];
        switch (rng() % 4) {
            case 0:
                for (int flips = 1 + int(rng() % 3); flips > 0; --flips) {
                    // Changes start at offset 8, past the signature and the length field, so that
                    // the damage falls on the content behind them.
                    bytes[8 + rng() % (bytes.size() - 8)] ^= uint8_t(1u << (rng() % 8));
                }
                break;
            case 1:
                bytes[8 + rng() % (bytes.size() - 8)] = uint8_t(rng());  // a length, count or field
                break;
            case 2:
                // In a tag's first byte the low six bits are the short length, and 0x3F says that
                // a 32-bit length follows. Forcing that pattern makes the reader take the next
                // four bytes as a size, often a huge one. The upper two bits belong to the tag
                // code and stay random.
                bytes[8 + rng() % (bytes.size() - 8)] = uint8_t(0x3F | (rng() & 0xC0));  // long-form lengths
                break;
            default:
                bytes.resize(8 + rng() % (bytes.size() - 8));  // cut short, declared length kept
                break;
        }
        Session s;
        s.host.loadSteps = int(rng() % 3);
        // The answer is not checked, since a damaged movie may be refused; the steps below then
        // have to cope with a core in that state. Both copy modes are used at random.
        s.Load(bytes, int(rng() % 2));
        for (int step = 0; step < 10; ++step) {
            s.Step();
        }
        // Destroyed by hand because the counts must be read after the core is gone and while the
        // host still exists; the pointer is cleared for the session's destructor.
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        // Blocks, host objects and stack blocks are counted apart, so a failure tells which kind
        // was left over, and the round number tells which input did it.
        ASSERT_EQ(s.host.liveBlocks, 0) << i;
        ASSERT_EQ(s.host.LiveObjects(), 0) << i;
        ASSERT_EQ(s.host.liveStackBlocks(), 0) << i;
    }
}

}  // namespace
