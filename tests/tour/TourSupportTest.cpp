// The tour's readers on inputs made by hand: a trace's lines, a WAV's bytes,
// and pictures of text drawn from the ROM font's bitmaps, at the disc-error
// screen's size and below whole pixels as the menus draw it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/OSFontGlyphs.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/tour/TourSupport.h"
#include "tests/tour/TourTexts.h"

namespace {

TEST(TourTraceTest, ReadsFramesThreadsAndTexts) {
    const std::filesystem::path dir = tooltest::WorkFolder("tour_trace");
    tooltest::Spit(dir / "t.txt",
                   "1 main create StartupState\n"
                   "100 main dvd-error 3\n"
                   "150 main dvd-resolved\n"
                   "651 main panel send 3 \"notify\" \"msg_new_beat\" -> 0\n"
                   "681 main panel send 3 \"notify\" \"msg_new_beat\" -> 0\n"
                   "not a line\n");
    const tour::Trace t = tour::Trace::Read(dir / "t.txt");
    ASSERT_EQ(5u, t.lines.size());
    EXPECT_EQ("main", t.lines[1].thread);
    EXPECT_EQ("dvd-error 3", t.lines[1].text);
    EXPECT_EQ(150, t.First("dvd-resolved"));
    EXPECT_EQ(-1, t.First("dvd-error", 101));
    EXPECT_EQ((std::vector<int>{651, 681}), t.Frames("\"msg_new_beat\""));
    EXPECT_EQ((std::vector<int>{681}), t.Frames("\"msg_new_beat\"", 652, 700));
    EXPECT_FALSE(t.Has("msg_new_beat", 682));
}

// A 6,000 Hz stereo WAV, 100 samples a frame: a square wave of 3,277 (-20
// dBFS, 300 Hz) for frames 0 to 11, a click (a 1 kHz square of 20,000 for 30
// samples, starting high) at frame 12, silence to frame 18, the square wave
// again to frame 30, a second click at frame 24.
std::string HandMadeWav() {
    std::vector<int> left;
    for (int i = 0; i < 3000; ++i) {
        const bool quiet = i >= 1230 && i < 1800;
        int v = quiet ? 0 : ((i / 10) % 2 ? 3277 : -3277);
        if ((i >= 1200 && i < 1230) || (i >= 2400 && i < 2430)) v = i % 6 < 3 ? 20000 : -20000;  // 1 kHz
        left.push_back(v);
    }
    auto le32 = [](unsigned v) {
        return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
    };
    std::string wav = "RIFF" + le32(36 + 3000 * 4) + "WAVE";
    // fmt: PCM, 2 channels, 6000 Hz, 24000 bytes a second, 4 a frame, 16 bits.
    wav += std::string("fmt \x10\x00\x00\x00\x01\x00\x02\x00\x70\x17\x00\x00\xC0\x5D\x00\x00\x04\x00\x10\x00", 24);
    wav += "data" + le32(3000 * 4);
    for (int v : left) {
        const unsigned u = unsigned(v) & 0xFFFF;
        wav += std::string{char(u & 255), char(u >> 8)};
        wav += std::string{char(0x34), char(0x12)};  // the right channel is not read
    }
    return wav;
}

TEST(TourSoundTest, MeasuresLoudnessStepsAndClicks) {
    const std::filesystem::path dir = tooltest::WorkFolder("tour_sound");
    tooltest::Spit(dir / "s.wav", HandMadeWav());
    const tour::Sound s = tour::Sound::Read(dir / "s.wav");
    ASSERT_EQ(6000u, s.rate);
    ASSERT_EQ(3000u, s.samples.size());
    EXPECT_DOUBLE_EQ(30.0, s.Frames());
    // 100 ms is 6 frames: frames 0-5 the square wave, 12-17 the click and silence, 18-23 the wave.
    const std::vector<double> levels = s.Loudness(0, 30);
    ASSERT_EQ(5u, levels.size());
    EXPECT_NEAR(-20.0, levels[0], 0.01);
    EXPECT_NEAR(-20.0, levels[3], 0.01);
    EXPECT_DOUBLE_EQ(0.0, s.LongestQuiet(0, 12, -60.0));
    EXPECT_DOUBLE_EQ(0.0, s.LongestQuiet(12, 18, -60.0));  // the click's window is loud
    EXPECT_EQ(20000, s.Peak(0, 30));
    // The wave steps by 6,554; the click by 40,000, first at sample 1203.
    EXPECT_EQ(6554, s.LargestStep(0, 12).first);
    const auto [step, at] = s.LargestStep(0, 30);
    EXPECT_EQ(40000, step);
    EXPECT_DOUBLE_EQ(12.03, at);
    // Into the silence after the first click by 20,000 (its last sample,
    // 1229, is -20,000); out of it into the wave by 3,277.
    EXPECT_EQ(20000, s.LargestSilenceEdge(0, 30).first);
    EXPECT_DOUBLE_EQ(12.30, s.LargestSilenceEdge(0, 30).second);
    EXPECT_EQ(3277, s.LargestSilenceEdge(15, 30).first);
    EXPECT_DOUBLE_EQ(18.0, s.LargestSilenceEdge(15, 30).second);
    EXPECT_EQ(0, s.LargestSilenceEdge(0, 12).first);  // the wave's steps touch no silence
    // The clicks' 1 kHz: found from the first 5 ms window holding 0.6 of the
    // loudest (the windows a millisecond apart; 12.0 and 24.0 within a
    // millisecond); none in the silence between.
    const std::vector<double> clicks = s.Clicks(0, 30, 1000.0);
    ASSERT_EQ(2u, clicks.size());
    EXPECT_NEAR(12.0, clicks[0], 0.07);
    EXPECT_NEAR(24.0, clicks[1], 0.07);
    EXPECT_TRUE(s.Clicks(13, 18, 1000.0).empty());
}

TEST(TourSoundTest, MeasuresATonesLevel) {
    // The hand-made wave's square has a period of 20 samples, 300 Hz at 6,000
    // Hz: its fundamental is 4/pi of its amplitude 3,277 (-17.9 dBFS); it has
    // nothing at 450 Hz (its harmonics are odd: 900, 1,500 Hz).
    const std::filesystem::path dir = tooltest::WorkFolder("tour_tone");
    tooltest::Spit(dir / "s.wav", HandMadeWav());
    const tour::Sound s = tour::Sound::Read(dir / "s.wav");
    EXPECT_NEAR(20.0 * std::log10(4.0 / M_PI * 3277.0 / 32768.0), s.ToneLevel(0, 12, 300.0), 0.1);
    EXPECT_LT(s.ToneLevel(0, 12, 450.0), -60.0);
    EXPECT_LT(s.ToneLevel(13, 18, 300.0), -60.0);  // the silence
}

TEST(TourSoundTest, ANonWavReadsEmpty) {
    const std::filesystem::path dir = tooltest::WorkFolder("tour_sound_bad");
    tooltest::Spit(dir / "s.wav", "RIFF\x04\x00\x00\x00WAVX");
    EXPECT_TRUE(tour::Sound::Read(dir / "s.wav").Empty());
    EXPECT_TRUE(tour::Sound::Read(dir / "missing.wav").Empty());
}

// Text drawn into a picture as the disc-error screen draws it: each 8 x 16
// bitmap row and column taken 1.5 times (12 x 24), one character every 12
// pixels, 24 rows a line, white on a dark ground; `halfLow`: drawn half a
// pixel lower through a smoothing filter, each row half in the row below.
tour::Picture Drawn(const std::vector<std::string>& lines, int left, int top, bool halfLow = false) {
    tour::Picture p;
    p.width = 200;
    p.height = 80;
    p.rgb.assign(size_t(p.width) * p.height * 3, 40);
    for (size_t line = 0; line < lines.size(); ++line) {
        for (size_t k = 0; k < lines[line].size(); ++k) {
            const OSFontGlyph* glyph = nullptr;
            for (unsigned g = 0; g < kOSFontGlyphCount; ++g) {
                if (kOSFontGlyphs[g].code == (unsigned char)lines[line][k]) glyph = &kOSFontGlyphs[g];
            }
            if (glyph == nullptr) continue;
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 12; ++x) {
                    if (!(glyph->rows[y * 2 / 3] & (0x80 >> (x * 2 / 3)))) continue;
                    for (int down = 0; down < (halfLow ? 2 : 1); ++down) {
                        const size_t at =
                            (size_t(top + int(line) * 24 + y + down) * p.width + size_t(left + int(k) * 12 + x)) * 3;
                        const int add = halfLow ? 107 : 215;
                        for (int c = 0; c < 3; ++c) p.rgb[at + size_t(c)] = (unsigned char)std::min(255, p.rgb[at + size_t(c)] + add);
                    }
                }
            }
        }
    }
    return p;
}

TEST(TourTextTest, ReadsTheRomFontLetterByLetter) {
    const tour::GlyphFont font = tour::RomFontGlyphs();
    ASSERT_FALSE(font.cells.empty());
    const tour::TextReader reader(font, 1.0, 1.0);
    const struct {
        std::vector<std::string> lines;
        int left, top;
        const char* want;
    } cases[] = {
        {{"Hi, disc!"}, 5, 7, "Hi, disc!"},
        {{"The disc", "could not"}, 30, 20, "The disc could not"},
        {{"r\xE9" "f\xE9rer \x96 ok"}, 11, 3, "r\xE9" "f\xE9rer \x96 ok"},
        {{"ThThTh"}, 0, 0, "ThThTh"},
        // Descenders a few rows above the next line's capitals.
        {{"typing,", "EJECT"}, 2, 10, "typing, EJECT"},
    };
    for (const bool halfLow : {false, true}) {
        for (const auto& c : cases) {
            const tour::Picture p = Drawn(c.lines, c.left, c.top, halfLow);
            EXPECT_EQ(c.want, reader.Text(p, {0, 0, int(p.width), int(p.height)})) << c.want << " " << halfLow;
        }
    }
    // A plain picture holds no text.
    EXPECT_TRUE(reader.Lines(Drawn({}, 0, 0), {0, 0, 200, 80}).empty());
    // Only the box is read.
    EXPECT_EQ("ok", reader.Text(Drawn({"no ok"}, 4, 4), {4 + 36, 0, 200, 80}));
}

// The ROM font's 8 x 16 bitmaps as a font of whole-pixel cells, the way the
// menus' glyph page reads.
tour::GlyphFont BitmapFont() {
    tour::GlyphFont font;
    font.cellWidth = 8;
    font.cellHeight = 16;
    font.advance = 8;
    for (unsigned g = 0; g < kOSFontGlyphCount; ++g) {
        if (kOSFontGlyphs[g].code > 0x7E) continue;
        std::vector<float> cell(8 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                cell[size_t(y) * 8 + x] = (kOSFontGlyphs[g].rows[y] & (0x80 >> x)) ? 1.0f : 0.0f;
            }
        }
        font.codes.push_back(kOSFontGlyphs[g].code);
        font.cells.push_back(cell);
    }
    return font;
}

// Lines of the ROM font's bitmaps as the menus draw a dialog's text on the
// dumped picture: each font pixel scaled to the stage's 0.749 x 0.703
// picture pixels, `leading` font pixels between one line's cell and the
// next, every picture pixel as bright as the glyphs cover it, white on a dark
// ground; the first cell's corner at (left, top).
tour::Picture DrawnSmall(const std::vector<std::string>& lines, double left, double top, int leading) {
    tour::Picture p;
    p.width = 200;
    p.height = 80;
    std::vector<double> cover(size_t(p.width) * p.height, 0.0);
    for (size_t line = 0; line < lines.size(); ++line) {
        for (size_t k = 0; k < lines[line].size(); ++k) {
            const OSFontGlyph* glyph = nullptr;
            for (unsigned g = 0; g < kOSFontGlyphCount; ++g) {
                if (kOSFontGlyphs[g].code == (unsigned char)lines[line][k]) glyph = &kOSFontGlyphs[g];
            }
            if (glyph == nullptr) continue;
            for (int j = 0; j < 16; ++j) {
                for (int i = 0; i < 8; ++i) {
                    if (!(glyph->rows[j] & (0x80 >> i))) continue;
                    const double x0 = left + double(int(k) * 8 + i) * tour::kStageX, x1 = x0 + tour::kStageX;
                    const double y0 = top + double(int(line) * (16 + leading) + j) * tour::kStageY;
                    const double y1 = y0 + tour::kStageY;
                    for (int y = int(y0); y < int(std::ceil(y1)); ++y) {
                        for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
                            const double covered = (std::min(x1, x + 1.0) - std::max(x0, double(x))) *
                                                   (std::min(y1, y + 1.0) - std::max(y0, double(y)));
                            if (covered > 0) cover[size_t(y) * p.width + size_t(x)] += covered;
                        }
                    }
                }
            }
        }
    }
    p.rgb.resize(cover.size() * 3);
    for (size_t i = 0; i < cover.size(); ++i) {
        const auto v = (unsigned char)std::lround(40 + 215 * std::min(1.0, cover[i]));
        p.rgb[i * 3] = p.rgb[i * 3 + 1] = p.rgb[i * 3 + 2] = v;
    }
    return p;
}

// Two lines a leading of 6 apart, drawn below whole-pixel size: every line is
// read at the one size that fits them all (a line of x-height letters and
// descenders alone fits a smaller size as well), and each cell matched on the
// pixels it covers, not on its neighbours' ink in the pixels it shares with
// them.
TEST(TourTextTest, ReadsLinesALeadingApartBelowWholePixels) {
    const tour::GlyphFont font = BitmapFont();
    const tour::TextReader reader(font, tour::kStageX, tour::kStageY);
    const struct {
        std::vector<std::string> lines;
        const char* want;
    } cases[] = {
        {{"typing, yes", "quiet gap"}, "typing, yes quiet gap"},
        {{"Press OK to start", "new save data."}, "Press OK to start new save data."},
        {{"Your progress", "could not be"}, "Your progress could not be"},
        {{"save data", "is gone"}, "save data is gone"},
    };
    for (const double phase : {0.0, 0.25, 0.5}) {
        for (const auto& c : cases) {
            const tour::Picture p = DrawnSmall(c.lines, 7 + phase, 5 + phase, 6);
            EXPECT_EQ(c.want, reader.Text(p, {0, 0, int(p.width), int(p.height)})) << c.want << " " << phase;
        }
    }
}

// The menus' font as a disc holds it: a 256 x 128 glyph page and the
// descriptor beside it placing each character, written here byte by byte
// (version 3: no skipped block, a font definition of 2 bytes; one page; 27
// bytes a glyph: code, page, s0 t0 s1 t1, x y w h). Each glyph's cell holds
// one opaque white texel, at (k, k) for the k-th; the spaces hold none.
TEST(TourTextTest, ReadsTheMenusGlyphsWhereTheDescriptorPlacesThem) {
    const std::filesystem::path dir = tooltest::WorkFolder("tour_page");
    const struct {
        unsigned code;
        int left, top;
    } glyphs[] = {{0x41, 10, 20}, {0xE9, 30, 40}, {0x153, 50, 60}, {0x20, 70, 80}, {0xA0, 90, 80}, {0x3A9, 110, 80}};
    std::vector<unsigned char> rgba(256 * 128 * 4, 0);
    for (int k = 0; k < 3; ++k) {
        const size_t at = (size_t(glyphs[k].top + k) * 256 + size_t(glyphs[k].left + k)) * 4;
        rgba[at] = rgba[at + 1] = rgba[at + 2] = rgba[at + 3] = 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 256;
    image.height = 128;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (dir / "page.png").string().c_str(), 0, rgba.data(), 0, nullptr));
    std::string vfd = std::string("\x03\x10\x00\x01\x06\x00", 6) + std::string("\x00\x00", 2) +
                      std::string("\x02\x00\x00\x00\xAB\xCD", 6) + std::string("page.png\0", 9);
    auto u16 = [&](unsigned v) { vfd += char(v & 0xFF), vfd += char(v >> 8); };
    auto f32 = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u16(bits & 0xFFFF), u16(bits >> 16);
    };
    for (const auto& g : glyphs) {
        u16(g.code);
        vfd += '\0';
        f32(g.left / 256.0f), f32(g.top / 128.0f), f32((g.left + 8) / 256.0f), f32((g.top + 16) / 128.0f);
        u16(0), u16(0), u16(8), u16(16);
    }
    tooltest::Spit(dir / "ui.vfd", vfd);
    const tour::GlyphFont font = tour::MenuFontGlyphs(dir / "page.png");
    // U+0153 at its Windows-1252 place; the no-break space drawn as the
    // space, and a character past both code pages, left out.
    ASSERT_EQ((std::vector<unsigned char>{0x41, 0xE9, 0x9C, 0x20}), font.codes);
    for (size_t k = 0; k < 4; ++k) {
        float sum = 0;
        for (float v : font.cells[k]) sum += v;
        EXPECT_FLOAT_EQ(k < 3 ? 1.0f : 0.0f, sum) << k;
        if (k < 3) {
            EXPECT_FLOAT_EQ(1.0f, font.cells[k][k * 8 + k]) << k;
        }
    }
    // The texts compared come from UTF-8 in the same bytes.
    EXPECT_EQ("A\xE9\x9C \x96?", tour::ReadableText("A\xC3\xA9\xC5\x93\xC2\xA0\xE2\x80\x93\xCE\xA9"));
    std::filesystem::remove_all(dir);
}

// The disc's texts as the tour reads them: lines by key, a language's lines
// and replacements by id, the first line under a key; an id given twice is
// named (the old reader filed the second line under the first one's key).
TEST(TourTextsTest, ReadsLinesByIdAndNamesAnIdGivenTwice) {
    const std::filesystem::path dir = tooltest::WorkFolder("tour_texts");
    tooltest::Spit(dir / "palvo__global.xml",
                   "<loca><sections><s name=\"A\"><line id=\"1\" name=\"_x\" text=\"One &amp; all\"/>"
                   "<line id=\"2\" name=\"_y\" text=\"Two\"/></s><s name=\"B\"><line id=\"3\" name=\"_z\" "
                   "text=\"Three\"/></s></sections></loca>");
    tooltest::Spit(dir / "palvo_french.xml",
                   "<loca><translations><t id=\"2\" text=\"Deux\"/></translations><sections><s name=\"A\">"
                   "<line id=\"1\" name=\"_x\" text=\"Un\"/></s></sections></loca>");
    const tour::DiscTexts english = tour::ReadDiscTexts(dir, 1);
    EXPECT_EQ("", english.fault);
    EXPECT_EQ((std::map<std::string, std::string>{{"A_x", "One & all"}, {"A_y", "Two"}, {"B_z", "Three"}}), english.byKey);
    const tour::DiscTexts french = tour::ReadDiscTexts(dir, 3);
    EXPECT_EQ((std::map<std::string, std::string>{{"A_x", "Un"}, {"A_y", "Deux"}, {"B_z", "Three"}}), french.byKey);
    // Two lines with id 2: named, whichever language asks.
    tooltest::Spit(dir / "palvo__global.xml",
                   "<loca><sections><s name=\"A\"><line id=\"2\" name=\"_x\" text=\"One\"/>"
                   "<line id=\"2\" name=\"_y\" text=\"Two\"/></s></sections></loca>");
    EXPECT_EQ("palvo__global.xml gives id 2 twice; ", tour::ReadDiscTexts(dir, 1).fault);
    EXPECT_EQ("palvo__global.xml gives id 2 twice; ", tour::ReadDiscTexts(dir, 3).fault);
    std::filesystem::remove_all(dir);
}

}  // namespace
