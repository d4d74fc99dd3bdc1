// The core's entries on the recording host: accepting movies, the waiting
// rule, drawing a rectangle and a text, memory and failure handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/VertexCacheCleanup.h"
#include "tests/platform/swf/SwfSession.h"
#include "tests/platform/swf/TestMovie.h"

namespace {

using swftest::Bytes;
using swftest::Matching;
using swftest::Session;
using swftest::TestMovie;

std::string Hex(const Bytes& bytes) {
    std::string out;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        out += buffer;
    }
    return out;
}

TEST(SwfCoreTest, TextureMovieOfOneTexelIsTheKnownBytes) {
    swf::RecordingHost host;
    FI_WrapVeskTextureToSWF("t", 1, 1, &host);
    // Worked out by hand, field by field.
    EXPECT_EQ(Hex(host.fileBuffer),
              "4b575a0856000000300a00a0000c0100"
              "bf3f080000000100010001007400bf00280000000200300a00a00241ffffd940000500000041"
              "0100d940000500000000"
              "2014ca296859a366829a2a00"
              "860602010002002040"
              "00");  // the show-frame ends it: no end tag (length 0x56)
    EXPECT_EQ(host.fileBuffer.size(), 86u);
    EXPECT_EQ(host.liveBlocks, 0);
}

TEST(SwfCoreTest, TextureMovieLoadsAndDrawsItsTexture) {
    Session s;
    FI_WrapVeskTextureToSWF("menu_bg", 4, 2, &s.host);
    ASSERT_EQ(s.Load(s.host.fileBuffer), 1);
    uint16_t w = 0, h = 0;
    FI_GetSWFDimensions(s.core, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    const auto lines = s.StepLines();
    // The bitmap keeps the name of its texture.
    const swf::Character* bitmap = s.core->player->FindCharacter(0, 1);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->kind, swf::CharacterKind::Bitmap);
    ASSERT_NE(static_cast<const swf::BitmapCharacter*>(bitmap)->name, nullptr);
    EXPECT_STREQ(static_cast<const swf::BitmapCharacter*>(bitmap)->name, "menu_bg");
    // u = x / (4 quarter pixels per texel) / 4 texels; v likewise over 2.
    EXPECT_EQ(Matching(lines, "PC_SI_LoadMatrixTransformation"),
              std::vector<std::string>{"PC_SI_LoadMatrixTransformation 0.0625 0 0 0.125 0 0"});
    EXPECT_EQ(Matching(lines, "PC_SI_FeedVertexCache").size(), 1u);
    const std::string apply = Matching(lines, "PC_SI_ApplyTexture").at(0);
    EXPECT_EQ(apply.substr(0, 22), "PC_SI_ApplyTexture #3 ");
    // A bitmap's handle is flagged: the port applies the texture it wraps.
    EXPECT_EQ(apply.substr(apply.size() - 5), " true");
}

TEST(SwfCoreTest, BackgroundReadsAsFfBlueGreenRed) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Background(0x10, 0x20, 0x30).ShowFrame().Finish()), 1);
    s.Step();
    uint8_t c[4] = {};
    ASSERT_EQ(FI_GetBackgroundColor(s.core, c), 1);
    EXPECT_EQ(Hex(Bytes(c, c + 4)), "ff302010");
}

TEST(SwfCoreTest, MovieAcceptanceTable) {
    struct Case {
        const char* what;
        Bytes bytes;
        int taken;
        std::vector<int> errors;
    };
    const Bytes good = TestMovie().ShowFrame().Finish();
    auto with = [&](std::size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes fws = with(0, 'F');
    fws[1] = 'W';
    fws[2] = 'S';
    const Bytes rate1 = TestMovie(100, 100, 1).ShowFrame().Finish();
    const Bytes rate120 = TestMovie(100, 100, 30720).ShowFrame().Finish();
    const Bytes noFrames = TestMovie(100, 100, 0x1E00, 0).ShowFrame().Finish();
    Bytes shortBuffer = good;
    shortBuffer.resize(good.size() - 1);
    const std::vector<Case> cases = {
        {"good", good, 1, {}},
        {"version 9", with(3, 9), 0, {10}},
        {"version 7", with(3, 7), 0, {10}},
        {"FWS", fws, 0, {}},
        {"rate 1", rate1, 0, {}},
        {"rate 120 fps", rate120, 1, {}},
        {"no frames", noFrames, 0, {}},
        {"declared below 8", with(4, 7), 0, {}},
        {"shorter than declared", shortBuffer, 1, {}},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), 0, {}},
    };
    for (const Case& c : cases) {
        Session s;
        EXPECT_EQ(s.Load(c.bytes), c.taken) << c.what;
        EXPECT_EQ(s.host.errors, c.errors) << c.what;
    }
}

TEST(SwfCoreTest, MovieIsSetOnceAndNullsAreRefused) {
    Session s;
    const Bytes movie = TestMovie().ShowFrame().Finish();
    EXPECT_EQ(FI_SetSWFDataBuffer(s.core, nullptr, movie.data(), uint32_t(movie.size()), 0, 0, 2, 0), 0);
    EXPECT_EQ(FI_SetSWFDataBuffer(s.core, "", nullptr, uint32_t(movie.size()), 0, 0, 2, 0), 0);
    EXPECT_EQ(s.Load(movie), 1);
    EXPECT_EQ(FI_SetSWFDataBuffer(s.core, "", movie.data(), uint32_t(movie.size()), 0, 0, 2, 0), 0);
}

// The URL is kept; the movie is marked complete only under both flags
// 0x2000000 and 0x20000000, and only when taken.
TEST(SwfCoreTest, TheMovieKeepsItsUrlAndIsCompleteUnderBothFlags) {
    const Bytes movie = TestMovie().ShowFrame().Finish();
    struct Case {
        uint32_t flags;
        bool complete;
    };
    for (const Case& c : {Case{0x511, false}, Case{0x2000511, false}, Case{0x20000511, false},
                          Case{0x22000511, true}}) {
        SCOPED_TRACE(c.flags);
        Session s(c.flags);
        ASSERT_EQ(FI_SetSWFDataBuffer(s.core, "menus/main.zwk", movie.data(), uint32_t(movie.size()), 0, 0, 2, 0), 1);
        EXPECT_EQ(s.core->player->url, "menus/main.zwk");
        EXPECT_EQ(s.core->player->movieComplete, c.complete);
    }
    Session refused(0x22000511);
    Bytes unsigned_ = movie;
    unsigned_[0] = 'F';  // "FWZ": no signature
    EXPECT_EQ(FI_SetSWFDataBuffer(refused.core, "x", unsigned_.data(), uint32_t(unsigned_.size()), 0, 0, 2, 0), 0);
    EXPECT_FALSE(refused.core->player->movieComplete);
}

TEST(SwfCoreTest, IntervalIsReportedOnceFromTheRate) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie(10, 10, 0x0C00).Background(1, 2, 3).ShowFrame().Finish()), 1);
    s.Step();
    s.Step();
    EXPECT_EQ(s.host.intervalMs, 83u);  // 256000 / 3072
    int reports = 0;
    for (const std::string& line : s.host.lines) {
        reports += line.rfind("PC_SI_UpdateFrameInterval", 0) == 0;
    }
    EXPECT_EQ(reports, 1);
}

// Five empty frames at 10 frames a second.
swftest::Bytes FiveFramesAtTenPerSecond() {
    return TestMovie(10, 10, 0x0A00, 5)
        .Background(1, 2, 3)
        .ShowFrame().ShowFrame().ShowFrame().ShowFrame().ShowFrame()
        .Finish();
}

TEST(SwfCoreTest, FramesDueFollowTheClock) {
    Session s;
    ASSERT_EQ(s.Load(FiveFramesAtTenPerSecond()), 1);  // 100 ms a frame
    s.host.clockUs = 1000000;
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 0);  // the first step plays frame 1
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 8);  // nothing due yet
    s.host.clockUs += 350000;                            // three frames due, at most two played
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 2), 0);
    EXPECT_EQ(s.core->player->Root()->Frame(), 3);
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, true, 0), 0);  // untimed plays one
    EXPECT_EQ(s.core->player->Root()->Frame(), 4);
}

TEST(SwfCoreTest, FramesKeepPlayingWhenTheTickTimeWraps) {
    Session s;
    ASSERT_EQ(s.Load(FiveFramesAtTenPerSecond()), 1);  // 100 ms a frame
    s.host.clockUs = (uint64_t(1) << 32) * 1000 - 150000;  // 150 ms before the milliseconds wrap
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 0);
    for (int frame = 2; frame <= 4; ++frame) {  // the second of these lands past the wrap
        s.host.clockUs += 100000;
        EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 0) << frame;
        EXPECT_EQ(s.core->player->Root()->Frame(), frame);
    }
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 8);  // and the next is not due early
    s.host.clockUs += 100000;
    EXPECT_EQ(FI_DoPlayNoUpdate(s.core, false, 1), 0);
    EXPECT_EQ(s.core->player->Root()->Frame(), 5);
}

TEST(SwfCoreTest, RectangleDrawsAsOneCacheWithHandComputedPixels) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 10, 20, 0xFF0000FF).Place(1, 1, 30, 40).ShowFrame().Finish()), 1);
    const auto lines = s.StepLines();
    const std::vector<std::string> draw(lines.end() - 11, lines.end());
    EXPECT_EQ(draw, (std::vector<std::string>{
                        "PC_SI_BeginRendering",
                        "PC_SI_PushMatrix",
                        "PC_SI_MultiplyMatrixTransformation 1 0 0 1 120 160",
                        "PC_SI_SetPixelHandling [256 0 256 0 256 0 256 0] 0",
                        "PC_SI_SetColor 255 0 0 255",
                        "PC_SI_CreateVertexCache 6 false -> #3",
                        "PC_SI_FeedVertexCache #3 6 0 0,0 40,0 40,80 40,80 0,80 0,0",
                        "PC_SI_RenderVertexCache #3 6 0 0 false",
                        "PC_SI_DeleteVertexCache #3",
                        "PC_SI_PopMatrix",
                        "PC_SI_EndRendering",
                    }));
    // As the port applies them: world = scale 0.25 x translation; the first,
    // second, third and fifth vertices are the quad's corners A B C D.
    float tx = 0, ty = 0;
    ASSERT_EQ(std::sscanf(draw[2].c_str(), "PC_SI_MultiplyMatrixTransformation 1 0 0 1 %f %f", &tx, &ty), 2);
    std::istringstream feed(draw[6].substr(std::string("PC_SI_FeedVertexCache #3 6 0 ").size()));
    std::vector<std::pair<float, float>> pixels;
    std::string pair;
    while (feed >> pair) {
        float x = 0, y = 0;
        std::sscanf(pair.c_str(), "%f,%f", &x, &y);
        pixels.emplace_back((x + tx) * 0.25f, (y + ty) * 0.25f);
    }
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(pixels[0], std::make_pair(30.f, 40.f));
    EXPECT_EQ(pixels[1], std::make_pair(40.f, 40.f));
    EXPECT_EQ(pixels[2], std::make_pair(40.f, 60.f));
    EXPECT_EQ(pixels[4], std::make_pair(30.f, 60.f));
    EXPECT_EQ(pixels[3], pixels[2]);
    EXPECT_EQ(pixels[5], pixels[0]);
}

TEST(SwfCoreTest, CachesHoldAtMostTheSlabRoundedToTriangles) {
    // An L of six corners makes four triangles: 12 vertices.
    auto lShape = swftest::Body([](auto& o) {
        o.U16(1);
        o.WriteRect(swf::Rect{0, 400, 0, 400});
        o.U8(1);
        o.U8(0);
        o.U8(0);
        o.U8(0);
        o.U8(0);
        o.U8(255);
        o.U8(0);
        o.U8(0x10);
        o.Bits(0, 1);
        o.Bits(0b00101, 5);
        o.Bits(10, 5);
        o.SignedBits(0, 10);
        o.SignedBits(0, 10);
        o.Bits(1, 1);
        o.StraightEdge(400, true);
        o.StraightEdge(200, false);
        o.StraightEdge(-200, true);
        o.StraightEdge(200, false);
        o.StraightEdge(-200, true);
        o.StraightEdge(-400, false);
        o.Bits(0, 6);
    });
    struct Case {
        uint32_t slab;
        std::vector<int> caches;
    };
    for (const Case& c : {Case{54, {12}}, Case{7, {6, 6}}, Case{5, {3, 3, 3, 3}}, Case{1, {3, 3, 3, 3}}}) {
        Session s;
        ASSERT_EQ(s.Load(TestMovie().Tag(32, lShape).Place(1, 1).ShowFrame().Finish()), 1);
        FI_InitHardwareRendering(s.core, 640, 480, c.slab);
        std::vector<int> sizes;
        for (const std::string& line : Matching(s.StepLines(), "PC_SI_CreateVertexCache")) {
            sizes.push_back(std::stoi(line.substr(24)));
        }
        EXPECT_EQ(sizes, c.caches) << c.slab;
    }
}

// A text's glyph groups set their colour through the render state, while a
// solid shape sends its fill colour straight: after the shape the state must
// send the text's colour again, or the text is drawn in the shape's colour.
TEST(SwfCoreTest, RenderStateSendsItsColourAgainAfterAShapeSentAnother) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 20, 10, 0x30A040FF).Place(1, 1).ShowFrame().Finish()), 1);
    auto white = [&] {
        s.host.lines.clear();
        FI_SetRenderStateColor(s.core, 255, 255, 255, 255);
        FI_ApplyRenderState(s.core);
        return Matching(s.host.TakeLines(), "PC_SI_SetColor");
    };
    const std::vector<std::string> sent{"PC_SI_SetColor 255 255 255 255"};
    EXPECT_EQ(white(), sent);
    EXPECT_TRUE(white().empty()) << "the renderer has it already";
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_SetColor"), std::vector<std::string>{"PC_SI_SetColor 48 160 64 255"});
    EXPECT_EQ(white(), sent) << "the shape's colour is the renderer's now";
    EXPECT_TRUE(white().empty());
}

// A text's glyph page is applied through the render state while the text
// draws; the renderer forgets its texture when each frame begins, so the same
// page is applied again in the next frame (else the glyphs draw as boxes).
TEST(SwfCoreTest, TextureAppliedLastFrameIsAppliedAgainAfterTheFrameBegins) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().FontByName(5, "main.vfd").EditText(6, 200, 40, 5, 20, "a", 0x336699FF)
                         .Place(1, 6).ShowFrame().Finish()),
              1);
    int page = 0;
    auto drawGlyphs = [&] {
        s.host.lines.clear();
        FI_SetRenderStateTexture(s.core, &page);
        FI_ApplyRenderState(s.core);
        return Matching(s.host.TakeLines(), "PC_SI_ApplyTexture").size();
    };
    s.Step();
    EXPECT_EQ(drawGlyphs(), 1u);
    EXPECT_EQ(drawGlyphs(), 0u) << "the same frame: the renderer has it";
    for (int frame = 2; frame <= 3; ++frame) {
        ASSERT_EQ(Matching(s.StepLines(), "PC_SI_BeginRendering").size(), 1u);
        EXPECT_EQ(drawGlyphs(), 1u) << "frame " << frame;
    }
}

// The port keeps last frame's glyph page applied while the game's renderer
// starts the frame untextured: a solid rectangle drawn first must unbind it,
// or the port collects the rectangle as a quad of that page (invisible).
TEST(SwfCoreTest, SolidRectangleFirstInAFrameUnbindsLastFramesTexture) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 20, 10, 0x202830FF).Place(1, 1).ShowFrame().Finish()), 1);
    EXPECT_TRUE(Matching(s.StepLines(), "PC_SI_ApplyTexture").empty()) << "nothing was ever applied";
    int page = 0;
    FI_SetRenderStateTexture(s.core, &page);
    FI_ApplyRenderState(s.core);
    const auto lines = s.StepLines();
    const auto applies = Matching(lines, "PC_SI_ApplyTexture");
    ASSERT_EQ(applies, std::vector<std::string>{"PC_SI_ApplyTexture null false false"});
    const auto draw = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("PC_SI_RenderVertexCache", 0) == 0; });
    EXPECT_LT(std::find(lines.begin(), lines.end(), applies[0]), draw) << "unbound before the rectangle";
    EXPECT_TRUE(Matching(s.StepLines(), "PC_SI_ApplyTexture").empty()) << "the port holds none now";
}

// A frame that draws nothing sends no texture: the port still holds the
// glyph page of the frame before, and a solid rectangle drawn first after it
// must unbind the page (else the port draws it as a quad of that page: the
// pause's body showed the whole glyph page, or nothing).
TEST(SwfCoreTest, SolidRectangleAfterAFrameThatDrewNothingUnbindsTheTextureThePortHolds) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Rectangle(1, 20, 10, 0x202830FF)
                         .Place(1, 1)
                         .ShowFrame()
                         .Remove(1)
                         .ShowFrame()
                         .Place(1, 1)
                         .ShowFrame()
                         .Finish()),
              1);
    auto draws = [](const std::vector<std::string>& lines) { return Matching(lines, "PC_SI_RenderVertexCache").size(); };
    ASSERT_EQ(draws(s.StepLines()), 1u) << "the rectangle";
    int page = 0;
    FI_SetRenderStateTexture(s.core, &page);
    FI_ApplyRenderState(s.core);  // a text's glyph page, the last thing sent
    ASSERT_EQ(draws(s.StepLines()), 0u) << "an empty frame";
    const auto lines = s.StepLines();
    ASSERT_EQ(draws(lines), 1u) << "the rectangle again";
    const auto applies = Matching(lines, "PC_SI_ApplyTexture");
    ASSERT_EQ(applies, std::vector<std::string>{"PC_SI_ApplyTexture null false false"});
    const auto draw = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("PC_SI_RenderVertexCache", 0) == 0; });
    EXPECT_LT(std::find(lines.begin(), lines.end(), applies[0]), draw) << "unbound before the rectangle";
}

TEST(SwfCoreTest, TextAFeedsTwoCharactersAtHandComputedQuarterPixels) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(5, "main.vfd")
                         .EditText(6, 200, 40, 5, 20, "a b", 0x336699FF)
                         .Place(1, 6, 100, 0, "label")
                         .ShowFrame()
                         .Finish()),
              1);
    const auto lines = s.StepLines();
    // Advances at 20 px (400 twips): 'a' 9000 x 400 / 20480 = 176 twips, ' '
    // 8000 x 400 / 20480 = 156; the run starts at the 40-twip gutter.
    // 'a': 40 / 5 = 8; 'b': 8 + (176 + 156) / 5 = 8 + 66 = 74, on the pixel
    // grid (74 + 2) >> 2 << 2 = 76; top 40 / 5 = 8. The run fits: no clip.
    EXPECT_EQ(Matching(lines, "PC_SI_FeedCharacter"),
              (std::vector<std::string>{"PC_SI_FeedCharacter #5 97 8 8", "PC_SI_FeedCharacter #5 98 76 8"}));
    EXPECT_EQ(Matching(lines, "PC_SI_CreateTextBuffer"),
              std::vector<std::string>{"PC_SI_CreateTextBuffer #4 #3 20 51 102 153 255 3 -> #5"});
    EXPECT_EQ(Matching(lines, "PC_SI_EndCharacterFeed"),
              std::vector<std::string>{"PC_SI_EndCharacterFeed #5 0 800 false"});
    EXPECT_EQ(Matching(lines, "PC_SI_DrawText"), std::vector<std::string>{"PC_SI_DrawText #4"});
    // The next draw drops the renderer text first and makes a new one.
    const auto next = s.StepLines();
    EXPECT_EQ(Matching(next, "PC_SI_DeleteText"), std::vector<std::string>{"PC_SI_DeleteText #4"});
}

// Characters snap to whole pixels, (x + 2) >> 2 << 2 in quarter pixels, to
// the nearest; a run is clipped only when it leaves the field.
TEST(SwfCoreTest, TextRunsAlignToThePixelGridAndClipOnlyWhenTheyOverflow) {
    struct Case {
        const char* what;
        int width, size;
        const char* text;
        std::vector<std::string> feeds;
        std::string end;
    };
    const Case cases[] = {
        // 'a' at 21 px: (9000 x 420 + 10240) / 20480 = 185 twips = 37 quarter
        // pixels: 8 + 37 = 45 goes down to 44.
        {"down", 200, 21, "aa", {"97 8 8", "97 44 8"}, "0 800 false"},
        // 20 px: 176 twips = 35 quarter pixels: 8 + 35 = 43 goes up to 44.
        {"up", 200, 20, "aa", {"97 8 8", "97 44 8"}, "0 800 false"},
        // A 10-pixel field: the run from 40 twips to 40 + 352 = 392 fits in
        // 200 twips only up to its first 'a'.
        {"overflow", 10, 20, "aa", {"97 8 8"}, "0 40 true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(s.Load(TestMovie()
                             .FontByName(5, "main.vfd")
                             .EditText(6, c.width, 40, 5, c.size, c.text)
                             .Place(1, 6)
                             .ShowFrame()
                             .Finish()),
                  1);
        const auto lines = s.StepLines();
        std::vector<std::string> feeds;
        for (const std::string& line : Matching(lines, "PC_SI_FeedCharacter #5 ")) {
            feeds.push_back(line.substr(std::string("PC_SI_FeedCharacter #5 ").size()));
        }
        EXPECT_EQ(feeds, c.feeds);
        EXPECT_EQ(Matching(lines, "PC_SI_EndCharacterFeed"),
                  std::vector<std::string>{"PC_SI_EndCharacterFeed #5 " + c.end});
    }
}

// A glyph the font's table has no advance for ends the run's walk with error
// 3 (which stops the player); a character the clip rule leaves out is decided
// by that rule first. The host's font maps codes 32..126 to glyphs 0..94;
// cutting its advance table after 'a' (glyph 65) puts 'b' beyond it.
TEST(SwfCoreTest, GlyphBeyondTheFontsTableEndsTheRunWithErrorThree) {
    struct Case {
        const char* what;
        int width;
        const char* text;
        std::vector<std::string> feeds;
        std::vector<std::string> errors;
        std::string end;
    };
    const Case cases[] = {
        // 'a' at 8, 'b' beyond the table: nothing after it is fed.
        {"inside", 200, "aba", {"97 8 8"}, {"PC_SI_NotifyError 3"}, "0 800 false"},
        // A 10-pixel field: 'b' starts at 40 + 176 = 216 twips, right of the
        // 200-twip field, so the clip rule takes it; no error.
        {"clipped first", 10, "ab", {"97 8 8"}, {}, "0 40 true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(s.Load(TestMovie()
                             .FontByName(5, "main.vfd")
                             .EditText(6, c.width, 40, 5, 20, c.text)
                             .Place(1, 6)
                             .ShowFrame()
                             .Finish()),
                  1);
        s.Step();
        auto* font = static_cast<swf::FontCharacter*>(s.core->player->FindCharacter(5));
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->Glyph('b'), 66);
        font->advances.resize(66);
        const auto lines = s.StepLines();
        std::vector<std::string> feeds;
        for (const std::string& line : Matching(lines, "PC_SI_FeedCharacter #")) {
            feeds.push_back(line.substr(line.find(' ', std::string("PC_SI_FeedCharacter #").size()) + 1));
        }
        EXPECT_EQ(feeds, c.feeds);
        EXPECT_EQ(Matching(lines, "PC_SI_NotifyError"), c.errors);
        const auto ends = Matching(lines, "PC_SI_EndCharacterFeed");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].substr(ends[0].find(' ', std::string("PC_SI_EndCharacterFeed #").size()) + 1), c.end);
        EXPECT_EQ(s.core->player->stopped, !c.errors.empty());
    }
}

// Every character of a run shares the line's top as its y: the baseline less
// the ascent. At 20 px the host's font has ascent 16000 x 400 / 20480 = 313
// twips and descent 78 (rounded down), so line two's top is 40 + 313 + 78 =
// 431 twips, 86 quarter pixels.
TEST(SwfCoreTest, EachLinesCharactersAreFedAtTheTopOfTheirLine) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(5, "main.vfd")
                         .EditText(6, 200, 60, 5, 20, "ab\nb")
                         .Place(1, 6)
                         .ShowFrame()
                         .Finish()),
              1);
    std::vector<std::string> feeds;
    for (const std::string& line : Matching(s.StepLines(), "PC_SI_FeedCharacter #")) {
        feeds.push_back(line.substr(line.find(' ', std::string("PC_SI_FeedCharacter #").size()) + 1));
    }
    EXPECT_EQ(feeds, (std::vector<std::string>{"97 8 8", "98 44 8", "98 8 86"}));
}

// The text is drawn in its own bracket: origin, then the object's
// transformation, no matrix pushed around it before.
TEST(SwfCoreTest, EditTextDrawsUnderItsOriginThenItsTransformation) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(5, "main.vfd")
                         .EditText(6, 200, 40, 5, 20, "a", 0x336699FF)
                         .Place(1, 6, 100, 30)
                         .ShowFrame()
                         .Finish()),
              1);
    std::vector<std::string> draw;
    for (const std::string& line : s.StepLines()) {
        if (line.find("Matrix") != std::string::npos || line.rfind("PC_SI_DrawText", 0) == 0 ||
            line.find("Mask") != std::string::npos) {
            draw.push_back(line);
        }
    }
    EXPECT_EQ(draw, (std::vector<std::string>{
                        "PC_SI_SetMatrixMode 0",
                        "PC_SI_PushMatrix",
                        "PC_SI_TranslateMatrix 0 0 0",
                        "PC_SI_MultiplyMatrixTransformation 1 0 0 1 400 120",
                        "PC_SI_DrawText #4",
                        "PC_SI_PopMatrix",
                    }));
}

// A text used as a mask: drawn between the mask call-outs, the masked
// rectangle after it.
TEST(SwfCoreTest, EditTextAsAMaskEndsMaskDrawingAfterItsDraw) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(5, "main.vfd")
                         .EditText(6, 200, 40, 5, 20, "a", 0x336699FF)
                         .Rectangle(7, 10, 10, 0xFF0000FF)
                         .Place(1, 6, 0, 0, "", 2)
                         .Place(2, 7)
                         .ShowFrame()
                         .Finish()),
              1);
    std::vector<std::string> order;
    for (const std::string& line : s.StepLines()) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.find("Mask") != std::string::npos || name == "PC_SI_DrawText" || name == "PC_SI_PopMatrix" ||
            name == "PC_SI_RenderVertexCache") {
            order.push_back(name);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"PC_SI_StartMask", "PC_SI_DrawText", "PC_SI_PopMatrix",
                                               "PC_SI_EndMask", "PC_SI_StartMasked", "PC_SI_RenderVertexCache",
                                               "PC_SI_PopMatrix", "PC_SI_EndMasked"}));
}

// Frame 1 held back by loading resources: the movie still loads, so plays
// and draws answer 7 until it shows, a play with no frame due too.
TEST(SwfCoreTest, FrameOneHeldBackByLoadingResourcesAnswersSeven) {
    Session s;
    s.host.loadSteps = 2;
    ASSERT_EQ(s.Load(TestMovie()
                         .Texture(1, 8, 8, "bg")
                         .Rectangle(2, 10, 10, 0, 1, 8, 8)
                         .Place(1, 2)
                         .ShowFrame()
                         .Finish()),
              1);
    std::vector<int> statuses, draws, undue;
    std::vector<std::size_t> caches;
    for (int i = 0; i < 4; ++i) {
        int drawn = 0;
        s.host.lines.clear();
        statuses.push_back(s.Step(&drawn));
        draws.push_back(drawn);
        caches.push_back(Matching(s.host.lines, "PC_SI_CreateVertexCache").size());
        undue.push_back(FI_DoPlayNoUpdate(s.core, false, 1));  // the clock has not moved
    }
    EXPECT_EQ(statuses, (std::vector<int>{7, 7, 0, 0}));
    EXPECT_EQ(draws, (std::vector<int>{7, 7, 0, 0}));
    EXPECT_EQ(caches, (std::vector<std::size_t>{0, 0, 1, 1}));
    EXPECT_EQ(undue, (std::vector<int>{7, 7, 8, 8}));
    EXPECT_TRUE(s.host.errors.empty());
}

TEST(SwfCoreTest, ShowFrameIsHeldBackWhileResourcesLoadButTexturesAreRead) {
    Session s;
    s.host.loadSteps = 1;
    ASSERT_EQ(s.Load(TestMovie().Texture(1, 8, 8, "a").ShowFrame().Texture(2, 8, 8, "b").ShowFrame().Finish()), 1);
    const auto lines = s.StepLines();
    // Texture 2 lies behind the held show-frame: not read yet.
    EXPECT_EQ(Matching(lines, "PC_SI_AcquireTexture").size(), 1u);
}

// Bad data in the movie's tags (the root's or a sprite's) leaves its data in
// an error state: the player keeps running, reports no error, and every
// play and draw answers 7 from then on. The damaged timeline is not read
// again, so what came before the bad tag in its frame does not run twice;
// what was placed still draws.
TEST(SwfCoreTest, BadMovieDataAnswersSevenFromThenOnWithoutStopping) {
    struct Case {
        const char* what;
        Bytes movie;
        std::vector<int> played;  // per step
        std::vector<std::size_t> drawnCaches;
    };
    // A shape without its rectangle in frame 1.
    const Bytes brokenFirst = TestMovie().Tag(2, Bytes{1}).ShowFrame().Finish();
    // Frame 1 whole; frame 2 traces, then a tag claims more bytes than there are.
    Bytes brokenSecond = TestMovie()
                             .Rectangle(1, 10, 10, 0xFF)
                             .Place(1, 1)
                             .ShowFrame()
                             .Tag(12, Bytes{0x96, 0x03, 0x00, 0x00, 'x', 0x00, 0x26, 0x00})  // trace("x")
                             .Finish();
    for (uint8_t b : {0x7F, 0x00, 0x40, 0x00, 0x00, 0x00}) {
        brokenSecond.push_back(b);
    }
    swf::SwfWriter<Bytes>(brokenSecond).PatchU32(4, uint32_t(brokenSecond.size()));
    // Declared longer than the buffer, which ends with the header: frame 1
    // can never come.
    Bytes cut = TestMovie().Rectangle(1, 10, 10, 0xFF).ShowFrame().Finish();
    cut.resize(TestMovie().HeaderSize());
    // A remove without its depth, in a sprite's first or second frame.
    const Bytes spriteFirst = TestMovie().Tag(28, Bytes{}).ShowFrame().End().Tags();
    const Bytes spriteSecond = TestMovie().ShowFrame().Tag(28, Bytes{}).ShowFrame().End().Tags();
    auto withSprite = [](const Bytes& tags, uint16_t frames) {
        return TestMovie().Rectangle(1, 10, 10, 0xFF).Sprite(2, frames, tags).Place(1, 1).Place(2, 2).ShowFrame().Finish();
    };
    const Case cases[] = {
        {"bad tag in frame 1", brokenFirst, {7, 7, 7}, {0, 0, 0}},
        {"bad tag in frame 2", brokenSecond, {0, 7, 7}, {1, 1, 1}},
        {"frame 1 cut short", cut, {7, 7, 7}, {0, 0, 0}},
        {"bad tag in a sprite's frame 1", withSprite(spriteFirst, 1), {7, 7, 7}, {1, 1, 1}},
        {"bad tag in a sprite's frame 2", withSprite(spriteSecond, 2), {0, 7, 7}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(s.Load(c.movie), 1);
        std::vector<int> played, drawn;
        std::vector<std::size_t> caches;
        std::size_t traces = 0;
        for (std::size_t i = 0; i < c.played.size(); ++i) {
            int update = 0;
            s.host.lines.clear();
            played.push_back(s.Step(&update));
            drawn.push_back(update);
            caches.push_back(Matching(s.host.lines, "PC_SI_CreateVertexCache").size());
            traces += Matching(s.host.lines, "trace x").size();
        }
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(drawn, c.played);
        EXPECT_EQ(caches, c.drawnCaches);
        EXPECT_EQ(traces, c.movie == brokenSecond ? 1u : 0u);
        EXPECT_TRUE(s.host.errors.empty());
        EXPECT_FALSE(s.core->player->stopped);
        EXPECT_EQ(FI_DoPlayNoUpdate(s.core, true, 1), 7);
    }
}

TEST(SwfCoreTest, CreatePlayerFailingAtEachAllocationLeaksNothing) {
    for (int64_t n = 0;; ++n) {
        swf::RecordingHost host;
        host.failAllocation = n;
        PC_Object* core = host.CreatePlayer();
        if (core != nullptr) {
            FI_DestroyPlayer(core);
            EXPECT_EQ(host.liveBlocks, 0);
            EXPECT_GT(n, 0);
            break;
        }
        EXPECT_EQ(host.liveBlocks, 0) << n;
    }
}

TEST(SwfCoreTest, FailedAllocationsWhilePlayingStopWithErrorTwoAndLeakNothing) {
    const Bytes movie = TestMovie()
                            .Texture(1, 8, 8, "bg")
                            .FontByName(2, "f.vfd")
                            .Rectangle(3, 10, 10, 0, 1, 8, 8)
                            .EditText(4, 100, 20, 2, 12, "Hello")
                            .Place(1, 3)
                            .Place(2, 4, 5, 5, "title")
                            .ShowFrame()
                            .Finish();
    uint64_t total = 0;
    {
        Session s;
        s.Load(movie);
        s.Step();
        s.Step();
        total = s.host.allocations;
    }
    for (uint64_t n = 0; n < total; ++n) {
        Session s;
        s.host.failAllocation = int64_t(n);
        if (s.core == nullptr) {
            continue;
        }
        s.Load(movie);
        s.Step();
        s.Step();
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        EXPECT_EQ(s.host.liveBlocks, 0) << n;
        EXPECT_EQ(s.host.LiveObjects(), 0) << n;
        EXPECT_TRUE(s.host.errors.empty() || s.host.errors == std::vector<int>{2}) << n;
    }
}

TEST(SwfCoreTest, DestroyReleasesEveryResource) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Texture(1, 8, 8, "bg")
                         .FontByName(2, "f.vfd")
                         .EditText(4, 100, 20, 2, 12, "Hi")
                         .Place(2, 4)
                         .ShowFrame()
                         .Finish()),
              1);
    s.Step();
    EXPECT_GT(s.host.LiveObjects(), 0);
    FI_DestroyPlayer(s.core);
    s.core = nullptr;
    EXPECT_EQ(s.host.LiveObjects(), 0);
    EXPECT_EQ(s.host.liveBlocks, 0);
}

}  // namespace

namespace {

// The hardware clip rectangle (pixels, x range then y range) cuts what is
// drawn: one rectangle crosses its corner, one lies inside, one outside.
TEST(SwfCoreTest, HardwareClipRectangleCutsTheDrawing) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Rectangle(1, 10, 20, 0xFF0000FF)
                         .Place(1, 1, 30, 40)
                         .Place(2, 1, 0, 0)
                         .Place(3, 1, 40, 0)
                         .ShowFrame()
                         .Finish()),
              1);
    const FI_Rect16 clip{.left = 0, .right = 35, .top = 0, .bottom = 50};
    ASSERT_EQ(FI_SetHardwareClippingRect(s.core, &clip), 1);
    EXPECT_EQ(s.core->player->clipRect.xMax, 140);
    EXPECT_EQ(s.core->player->clipRect.yMax, 200);
    // Stage quarter pixels 120..160 x 160..240 cut at x 140 and y 200: the
    // first triangle keeps its corner, the second loses its far end.
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_FeedVertexCache"),
              (std::vector<std::string>{"PC_SI_FeedVertexCache #3 6 0 0,0 20,0 20,40 0,40 0,0 20,40",
                                        "PC_SI_FeedVertexCache #4 6 0 0,0 40,0 40,80 40,80 0,80 0,0"}));
    // An empty rectangle clips nothing.
    const FI_Rect16 none{};
    ASSERT_EQ(FI_SetHardwareClippingRect(s.core, &none), 1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_FeedVertexCache").size(), 3u);

    // Turned a quarter (stage x = 120 - y, y = x in quarter pixels): the
    // shape reaches 40..120 across, the clip ends at 80, so the shape keeps
    // y 40..80, mapped back through the turn (worked out by hand).
    Session turned;
    ASSERT_EQ(turned.Load(TestMovie()
                              .Rectangle(1, 10, 20, 0xFF0000FF)
                              .Tag(26, swftest::Body([](auto& o) {
                                       o.U8(0x02 | 0x04);
                                       o.U16(1);
                                       o.U16(1);
                                       o.WriteMatrix(0, 65536, -65536, 0, 600, 0);
                                   }))
                              .ShowFrame()
                              .Finish()),
              1);
    const FI_Rect16 narrow{.left = 0, .right = 20, .top = 0, .bottom = 50};
    ASSERT_EQ(FI_SetHardwareClippingRect(turned.core, &narrow), 1);
    const std::vector<std::string> fed = Matching(turned.StepLines(), "PC_SI_FeedVertexCache");
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0].substr(fed[0].find(' ', 22)), " 9 0 40,40 40,80 20,40 40,80 0,80 0,40 40,80 0,40 20,40");
}

// Texts are not cut; one wholly outside the clip rectangle is left out.
TEST(SwfCoreTest, HardwareClipRectangleLeavesOutTextsWhollyOutsideIt) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(5, "main.vfd")
                         .EditText(6, 200, 40, 5, 20, "a b", 0x336699FF)
                         .Place(1, 6, 100, 0, "label")
                         .ShowFrame()
                         .Finish()),
              1);
    // The text covers stage pixels 100..300: a clip ending at 100 excludes it,
    // one ending at 101 takes it in.
    const FI_Rect16 left{.left = 0, .right = 100, .top = 0, .bottom = 50};
    ASSERT_EQ(FI_SetHardwareClippingRect(s.core, &left), 1);
    EXPECT_TRUE(Matching(s.StepLines(), "PC_SI_DrawText").empty());
    const FI_Rect16 touching{.left = 0, .right = 101, .top = 0, .bottom = 50};
    ASSERT_EQ(FI_SetHardwareClippingRect(s.core, &touching), 1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_DrawText").size(), 1u);
    const FI_Rect16 none{};
    ASSERT_EQ(FI_SetHardwareClippingRect(s.core, &none), 1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_DrawText").size(), 1u);
}

TEST(SwfCoreTest, ClipDepthDrawsThroughTheMaskCallOuts) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .Rectangle(1, 10, 10, 0xFF0000FF)
                         .Place(1, 1, 0, 0, "", 3)
                         .Place(2, 1, 1, 1)
                         .Place(3, 1, 2, 2)
                         .Place(4, 1, 3, 3)
                         .Tag(249, Bytes{0x78, 0x56, 0x34, 0x12})
                         .ShowFrame()
                         .Finish()),
              1);
    std::vector<std::string> order;
    for (const std::string& line : s.StepLines()) {
        if (line.find("Mask") != std::string::npos || line.rfind("PC_SI_RenderVertexCache", 0) == 0) {
            order.push_back(line.substr(0, line.find(' ')));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"PC_SI_StartMask", "PC_SI_RenderVertexCache", "PC_SI_EndMask",
                                               "PC_SI_StartMasked", "PC_SI_RenderVertexCache",
                                               "PC_SI_RenderVertexCache", "PC_SI_EndMasked",
                                               "PC_SI_RenderVertexCache"}));
    EXPECT_EQ(s.core->player->ReservedValue(), 0x12345678u);
}

}  // namespace

namespace {

TEST(SwfCoreTest, ElementCallbacksBracketTheClipsDraw) {
    Session s;
    const Bytes inner = TestMovie().Rectangle(1, 4, 4, 0xFF).Place(1, 1).ShowFrame().End().Tags();
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 4, 4, 0xFF).Sprite(2, 1, inner).Place(1, 2).ShowFrame().Finish()), 1);
    s.Step();
    ScriptThread* clip = s.core->player->Root()->DisplayList().at(0)->thread;
    ASSERT_NE(clip, nullptr);
    int element = 0;
    FI_SetMovieElementPrivate(clip, &element);
    std::vector<std::string> order;
    for (const std::string& line : s.StepLines()) {
        if (line.rfind("PC_SI_ExecuteMovieElementCallback", 0) == 0 || line == "PC_SI_PushMatrix" ||
            line == "PC_SI_PopMatrix") {
            order.push_back(line);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"PC_SI_ExecuteMovieElementCallback * 0", "PC_SI_PushMatrix",
                                               "PC_SI_PushMatrix", "PC_SI_PopMatrix", "PC_SI_PopMatrix",
                                               "PC_SI_ExecuteMovieElementCallback * 1"}));
    FI_SetMovieElementPrivate(clip, nullptr);
}

TEST(SwfCoreTest, CacheCleanUpFreesOtherTextsOldestFirst) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie()
                         .FontByName(2, "f.vfd")
                         .EditText(3, 100, 20, 2, 12, "one")
                         .EditText(4, 100, 20, 2, 12, "two")
                         .EditText(5, 100, 20, 2, 12, "three")
                         .Place(1, 3)
                         .Place(2, 4)
                         .Place(3, 5)
                         .ShowFrame()
                         .Finish()),
              1);
    s.Step();
    s.host.cleanupRequired = true;
    std::vector<std::string> deleted;
    for (const std::string& line : s.StepLines()) {
        if (line.rfind("PC_SI_DeleteText", 0) == 0 || line.rfind("PC_SI_CreateText ", 0) == 0 ||
            line.rfind("PC_SI_CreateText", 0) == 0) {
            deleted.push_back(line);
        }
    }
    // Texts of the first draw: #4, #6, #8. Each new one's clean-up frees the
    // others, oldest first, never the one being drawn.
    EXPECT_EQ(deleted, (std::vector<std::string>{"PC_SI_DeleteText #4", "PC_SI_CreateText -> #10",
                                                 "PC_SI_CreateTextBuffer #10 #3 12 255 255 255 255 3 -> #11",
                                                 "PC_SI_DeleteText #6", "PC_SI_DeleteText #8",
                                                 "PC_SI_CreateText -> #12",
                                                 "PC_SI_CreateTextBuffer #12 #3 12 255 255 255 255 3 -> #13",
                                                 "PC_SI_DeleteText #10", "PC_SI_CreateText -> #14",
                                                 "PC_SI_CreateTextBuffer #14 #3 12 255 255 255 255 5 -> #15",
                                                 "PC_SI_DeleteText #12"}));
}

// The walk against a renderer that counts bytes: each object holds one
// unit of renderer cache and/or of local copy; a budget is over while more
// units than its limit are held by objects not yet freed.
TEST(SwfCoreTest, CacheCleanUpWalkFreesByKindAndStopsAtTheLocked) {
    struct Case {
        const char* name;
        std::string kinds;  // per object, oldest first: R, L, B (both), - (neither), K (locked, holds R)
        int rendererLimit, localLimit;
        std::vector<std::size_t> freed;  // in order
    };
    const Case cases[] = {
        {"both over: anything from the oldest until both are met", "RLBKR", 2, 0, {0, 1, 2}},
        {"both over: stops at the locked one", "RRKRR", 0, -1, {0, 1}},
        {"renderer over: only objects holding just renderer caches", "BLRR", 1, 10, {2, 3}},
        {"renderer still over: a second pass takes the ones holding both", "BLR", 0, 10, {2, 0}},
        {"memory over: only local copies; the second pass stops at the locked too", "LKB", 10, 0, {0}},
        {"memory over: objects without local copies stay", "-RR", 10, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<swf::DeviceObjectHold> holds(c.kinds.size());
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            const char k = c.kinds[i];
            holds[i].rendererCache = k == 'R' || k == 'B' || k == 'K';
            holds[i].localCopy = k == 'L' || k == 'B';
            holds[i].locked = k == 'K';
        }
        std::vector<bool> gone(holds.size(), false);
        auto ask = [&](bool& renderer, bool& memory) {
            int r = 0, l = 0;
            for (std::size_t i = 0; i < holds.size(); ++i) {
                r += !gone[i] && holds[i].rendererCache;
                l += !gone[i] && holds[i].localCopy;
            }
            renderer = r > c.rendererLimit;
            memory = c.localLimit >= 0 ? l > c.localLimit : true;
        };
        bool renderer = false, memory = false;
        ask(renderer, memory);
        std::vector<std::size_t> freed;
        swf::CleanUpDeviceObjects(
            holds.data(), holds.size(), renderer, memory,
            [&](std::size_t i) {
                gone[i] = true;
                freed.push_back(i);
            },
            ask);
        EXPECT_EQ(freed, c.freed);
    }
}

// The core's device objects are the texts: they hold renderer caches only,
// so a memory budget alone frees none of them.
TEST(SwfCoreTest, CacheCleanUpWithOneBudgetOverFreesOnlyWhatHelps) {
    struct Case {
        const char* name;
        bool rendererOver, memoryOver;
        int64_t textBudget;
        std::vector<std::string> deleted;
    };
    // Texts of the first draw: #4, #6, #8; the second draw's #10, #12, #14.
    // Each text deletes its own previous one before it draws (#4, and #6 and
    // #8 unless the clean-up took them first).
    const Case cases[] = {
        {"memory only: no text helps", false, true, -1, {"#4", "#6", "#8"}},
        {"renderer only: the others, oldest first", true, false, -1, {"#4", "#6", "#8", "#10", "#12"}},
        {"renderer until two texts are left", false, false, 2, {"#4", "#6", "#8", "#10"}},
        {"memory over and renderer until two are left", false, true, 2, {"#4", "#6", "#8", "#10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_EQ(s.Load(TestMovie()
                             .FontByName(2, "f.vfd")
                             .EditText(3, 100, 20, 2, 12, "one")
                             .EditText(4, 100, 20, 2, 12, "two")
                             .EditText(5, 100, 20, 2, 12, "three")
                             .Place(1, 3)
                             .Place(2, 4)
                             .Place(3, 5)
                             .ShowFrame()
                             .Finish()),
                  1);
        s.Step();
        s.host.rendererOver = c.rendererOver;
        s.host.memoryOver = c.memoryOver;
        s.host.textBudget = c.textBudget;
        std::vector<std::string> deleted;
        for (const std::string& line : s.StepLines()) {
            if (line.rfind("PC_SI_DeleteText ", 0) == 0) {
                deleted.push_back(line.substr(17));
            }
        }
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(SwfCoreTest, SwfInfoReadsHeadersWithoutAnInstance) {
    const Bytes movie = TestMovie(32, 16).ShowFrame().Background(1, 2, 3).Finish();
    FI_SwfInfo info{};
    EXPECT_EQ(FI_GetSwfInfo(movie.data(), uint32_t(movie.size()), &info), 1);
    EXPECT_EQ(info.xMax, 640);
    EXPECT_EQ(info.yMax, 320);
    EXPECT_EQ(info.frameCount, 1);
    Bytes cws = movie;
    cws[0] = 'C';
    cws[1] = 'W';
    cws[2] = 'S';
    EXPECT_EQ(FI_GetSwfInfo(cws.data(), uint32_t(cws.size()), &info), 2);
    cws[3] = 10;
    EXPECT_EQ(FI_GetSwfInfo(cws.data(), uint32_t(cws.size()), &info), 0);
    EXPECT_EQ(FI_GetSwfInfo(movie.data(), 7, &info), 0);
    Bytes shortDeclared = movie;
    shortDeclared[4] = 20;
    EXPECT_EQ(FI_GetSwfInfo(shortDeclared.data(), uint32_t(shortDeclared.size()), &info), 0);
}

}  // namespace

namespace {

TEST(SwfCoreTest, ShortBufferWithRateZeroIsBadDataNotADivision) {
    // The header check stops at the signature when the buffer is shorter than
    // declared; a zero rate must not reach the interval's division.
    Bytes movie = TestMovie(100, 100, 0).Background(1, 2, 3).ShowFrame().Finish();
    movie.pop_back();
    Session s;
    EXPECT_EQ(s.Load(movie), 0);
    EXPECT_EQ(s.host.errors, std::vector<int>{3});
}

TEST(SwfCoreTest, TextureMovieSidesBeyondSixteenBitsBuildNothing) {
    swf::RecordingHost host;
    FI_WrapVeskTextureToSWF("big", 70000, 1, &host);
    EXPECT_TRUE(host.fileBuffer.empty());
    FI_WrapVeskTextureToSWF("edge", 65535, 65535, &host);
    EXPECT_FALSE(host.fileBuffer.empty());
}

TEST(SwfCoreTest, PropertyWritesCheckTheClipAndTheValue) {
    Session s;
    const Bytes inner = TestMovie().Rectangle(1, 4, 4, 0xFF).Place(1, 1).ShowFrame().End().Tags();
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 4, 4, 0xFF).Sprite(2, 1, inner).Place(1, 2, 7, 8).ShowFrame().Finish()), 1);
    s.Step();
    ScriptThread* clip = s.core->player->Root()->DisplayList().at(0)->thread;
    ScriptThread* foreign = reinterpret_cast<ScriptThread*>(&s);
    EXPECT_NE(FI_SetFlashPropertyDouble(s.core, foreign, FI_PROPERTY_X, 1, 0), 0);
    EXPECT_NE(FI_SetFlashPropertyDouble(s.core, clip, FI_PROPERTY_X, NAN, 0), 0);
    EXPECT_NE(FI_SetFlashPropertyDouble(s.core, s.core->player->Root(), FI_PROPERTY_X, 1, 0), 0);
    EXPECT_EQ(FI_SetFlashPropertyDouble(s.core, clip, FI_PROPERTY_X, 12.5, 0), 0);
    EXPECT_EQ(FI_SetFlashPropertyDouble(s.core, clip, FI_PROPERTY_ALPHA, 50, 0), 0);
    const SObject* object = clip->Owner();
    EXPECT_EQ(object->matrix.tx, 250.f);
    EXPECT_EQ(object->cxform.mul[3], 128);
}

// Memory running out inside a property write answers non-zero (the entry
// never throws); the player goes on, and with memory again the write lands.
TEST(SwfCoreTest, APropertyWriteWithoutMemoryIsRefused) {
    Session s;
    const Bytes inner = TestMovie().Rectangle(1, 4, 4, 0xFF).Place(1, 1).ShowFrame().End().Tags();
    ASSERT_EQ(s.Load(TestMovie().Rectangle(1, 4, 4, 0xFF).Sprite(2, 1, inner).Place(1, 2, 7, 8).ShowFrame().Finish()), 1);
    s.Step();
    ScriptThread* clip = s.core->player->Root()->DisplayList().at(0)->thread;
    for (int64_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        s.host.failAllocation = int64_t(s.host.allocations) + k;
        int answer = -1;
        EXPECT_NO_THROW(answer = FI_SetFlashPropertyDouble(s.core, clip, FI_PROPERTY_X, double(k), 0));
        EXPECT_TRUE(answer == 0 || answer == 1) << answer;
    }
    s.host.failAllocation = -1;
    EXPECT_FALSE(s.core->player->stopped);
    EXPECT_EQ(FI_SetFlashPropertyDouble(s.core, clip, FI_PROPERTY_X, 12.5, 0), 0);
    EXPECT_EQ(clip->Owner()->matrix.tx, 250.f);
}

}  // namespace

#include "platform/swf/SwfReader.h"

namespace {

// The corners the texture movie's outline visits, in twips, from its move-to;
// each edge's delta field must hold its width (17 bits at most).
std::vector<std::pair<int32_t, int32_t>> TextureOutline(const Bytes& movie, std::vector<unsigned>& widths) {
    swf::MovieHeader header;
    EXPECT_TRUE(swf::ReadMovieHeader(movie.data(), movie.size(), header));
    std::vector<std::pair<int32_t, int32_t>> points;
    std::size_t pos = header.size;
    while (pos < movie.size()) {
        swf::SwfReader r(movie.data() + pos, movie.size() - pos);
        const uint16_t word = r.U16();
        uint32_t length = word & 63;
        if (length == 63) {
            length = r.U32();
        }
        const std::size_t body = pos + r.Position();
        if ((word >> 6) == 2) {
            swf::SwfReader s(movie.data() + body, length);
            s.U16();
            s.ReadRect();
            const unsigned fills = s.U8();
            for (unsigned i = 0; i < fills; ++i) {
                s.U8();
                s.U16();
                s.ReadMatrix();
            }
            s.U8();
            const unsigned fillBits = s.Bits(4), lineBits = s.Bits(4);
            int32_t x = 0, y = 0;
            for (int guard = 0; guard < 1000 && s.Ok(); ++guard) {
                if (s.Bits(1) == 0) {
                    const uint32_t flags = s.Bits(5);
                    if (flags == 0) {
                        break;
                    }
                    if (flags & 1) {
                        const unsigned n = s.Bits(5);
                        x = s.SignedBits(n);
                        y = s.SignedBits(n);
                        points.emplace_back(x, y);
                    }
                    s.Bits((flags & 2 ? fillBits : 0) + (flags & 4 ? fillBits : 0) + (flags & 8 ? lineBits : 0));
                    continue;
                }
                EXPECT_EQ(s.Bits(1), 1u);  // straight
                const unsigned n = s.Bits(4) + 2;
                widths.push_back(n);
                if (s.Bits(1) == 1) {
                    x += s.SignedBits(n);
                    y += s.SignedBits(n);
                } else if (s.Bits(1) == 1) {
                    y += s.SignedBits(n);
                } else {
                    x += s.SignedBits(n);
                }
                points.emplace_back(x, y);
            }
            EXPECT_TRUE(s.Ok());
        }
        pos = body + length;
    }
    return points;
}

TEST(SwfCoreTest, TextureMovieOverThreeThousandTwoHundredSeventySixPixelsClosesItsOutline) {
    // 3277 x 20 = 65540 twips: one more than a 17-bit edge holds, so that
    // side goes in two edges, 65535 and 5.
    swf::RecordingHost host;
    FI_WrapVeskTextureToSWF("wide", 3277, 2, &host);
    std::vector<unsigned> widths;
    const auto points = TextureOutline(host.fileBuffer, widths);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {65540, 40}, {5, 40}, {0, 40}, {0, 0}, {65535, 0}, {65540, 0}, {65540, 40}};
    EXPECT_EQ(points, expected);
    for (unsigned n : widths) {
        EXPECT_LE(n, 17u);
    }
    // Both sides long: every corner still meets.
    FI_WrapVeskTextureToSWF("large", 65535, 4000, &host);
    widths.clear();
    const auto big = TextureOutline(host.fileBuffer, widths);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(big.front(), big.back());
    EXPECT_EQ(big.front(), (std::pair<int32_t, int32_t>{65535 * 20, 4000 * 20}));
    for (const auto& p : big) {
        EXPECT_TRUE(p.first == 0 || p.first == 65535 * 20 || p.second == 0 || p.second == 4000 * 20);
    }
    // The wide one plays and draws its fill.
    FI_WrapVeskTextureToSWF("wide", 3277, 2, &host);
    Session s;
    ASSERT_EQ(s.Load(host.fileBuffer), 1);
    EXPECT_EQ(Matching(s.StepLines(), "PC_SI_FeedVertexCache").size(), 1u);
}

TEST(SwfCoreTest, HostLogStopsAtItsCapAndCountsTheRest) {
    swf::RecordingHost host;
    const SI_CalloutTable& table = host.Table();
    const std::size_t cap = swf::RecordingHost::MaxLines;
    for (std::size_t i = 0; i < cap + 5; ++i) {
        table.SI_IsWaitingForVeskResources(nullptr, nullptr);
    }
    // A result after the cap does not land on the last kept line.
    FI_GradientDescriptor descriptor{};
    uint32_t bytes = 0;
    void* gradient = table.SI_CreateGradient(nullptr, descriptor, bytes, nullptr);
    table.SI_DeleteGradient(nullptr, gradient);
    EXPECT_EQ(host.calls, cap + 7);
    ASSERT_EQ(host.lines.size(), cap);
    EXPECT_EQ(host.lines[cap - 2], "PC_SI_IsWaitingForVeskResources null");
    EXPECT_EQ(host.lines.back(), swf::RecordingHost::FullLine);
    // Cleared, the log records again.
    host.lines.clear();
    table.SI_IsWaitingForVeskResources(nullptr, nullptr);
    EXPECT_EQ(host.lines, std::vector<std::string>{"PC_SI_IsWaitingForVeskResources null"});
}

}  // namespace

namespace {

// What an OwnWork saw: scopes entered, open now, open at most.
struct OwnWorkCount {
    static inline int entered = 0, open = 0, deepest = 0;
    static void Enter() {
        ++entered;
        deepest = std::max(deepest, ++open);
    }
    static void Leave() { --open; }
};

std::vector<std::string> PlayRectangle(swf::RecordingHost& host) {
    PC_Object* core = host.CreatePlayer();
    const Bytes movie = TestMovie().Rectangle(1, 10, 20, 0xFF0000FF).Place(1, 1, 30, 40).ShowFrame().Finish();
    EXPECT_EQ(1, FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, 0, 2, uint32_t(movie.size())));
    FI_InitHardwareRendering(core, 640, 480, 54);
    host.clockUs += uint64_t(host.intervalMs) * 1000;
    FI_DoPlayNoUpdate(core, false, 1);
    FI_Update(core, 0);
    FI_DestroyPlayer(core);
    return host.TakeLines();
}

}  // namespace

// A host made with an OwnWork runs each call-out inside one scope, entered
// and left in pairs (a call-out made inside another is already inside), and
// records what a plain host records.
TEST(SwfCoreTest, AHostsOwnWorkRunsInsideItsScope) {
    std::vector<std::string> plain;
    {
        swf::RecordingHost host;
        plain = PlayRectangle(host);
    }
    OwnWorkCount::entered = OwnWorkCount::open = OwnWorkCount::deepest = 0;
    std::vector<std::string> scoped;
    {
        swf::RecordingHost host({&OwnWorkCount::Enter, &OwnWorkCount::Leave});
        EXPECT_NE(&host.Table(), SI_GetCalloutTable());
        scoped = PlayRectangle(host);
        EXPECT_EQ(&host, swf::RecordingHost::Active());
    }
    EXPECT_EQ(plain, scoped);
    EXPECT_LT(std::int64_t(plain.size()), OwnWorkCount::entered);  // memory call-outs are not logged
    EXPECT_EQ(0, OwnWorkCount::open);
    EXPECT_EQ(1, OwnWorkCount::deepest);
}
