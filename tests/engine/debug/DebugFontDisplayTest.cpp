/*
 * Draws text with DebugFontDisplay on the host's graphics device and checks it in two ways: by the
 * vertex counts in the recorded GX calls and by the pixels left in the frame buffer. Expected
 * pixels mostly come from DebugFontData. The fixture brings up textures, shaders and then the font
 * display, pushes a camera and clears the frame to black, since the pixel checks take anything
 * bright for text. The last tests do without the fixture: one reads the built-in font as a BMP,
 * the other counts what TextDisplay frees on Exit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/BmpReader.h"
#include "base/image/Image.h"
#include "engine/debug/DebugFontData.h"
#include "engine/debug/DebugFontDisplay.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/text/Font.h"
#include "engine/text/FontPage.h"
#include "engine/text/FontPageManager.h"
#include "engine/text/FontStyle.h"
#include "engine/text/FormatTextTree.h"
#include "engine/text/TextDisplay.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

class DebugFontDisplayTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        DebugFontDisplay::Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    }
    void TearDown() override {
        GXHostStopRecording();
        GXHostTakeRecording();
        // The engine was given the raw pointer, so the camera is popped before it is deleted; the
        // rest shuts down in the reverse order of SetUp.
        RenderEngine::Instance()->PopCamera();
        delete camera;
        DebugFontDisplay::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TextureManager::Instance()->Exit();
        DeviceTest::TearDown();
    }

    // The vertex counts of the primitives begun while drawing the text.
    static std::vector<int> Batches(const char* text, unsigned length, float* height) {
        GXHostStartRecording();
        *height = DebugFontDisplay::RenderCharacterArray(text, length, 10, 20, ColorRGBA::WHITE, 1.0f);
        GXHostStopRecording();
        std::vector<int> counts;
        for (const std::string& call : GXHostTakeRecording()) {
            // The vertex count is the last argument of GXBegin: what follows the last space is,
            // say, "8)", and stoi stops at the bracket and gives 8.
            if (call.rfind("GXBegin(", 0) == 0) counts.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
        }
        return counts;
    }

    // Looks at red alone, which does for white text on black; green text would count as unlit, so
    // the tint test reads the colour itself.
    static bool Lit(unsigned x, unsigned y) { return GXHostReadEfbColor(x, y).r > 128; }

    // The glyph's 8 x 16 pixels (times scale) at (x, y) on the frame, with
    // `margin` pixels of black round it.
    static void ExpectGlyphAt(int character, unsigned x, unsigned y, unsigned scale = 1, unsigned margin = 0) {
        unsigned char glyph[128];
        DebugFontData::GetCharacterData(character, glyph);
        // The coordinates are unsigned: x and y must be at least margin, or the start wraps round
        // to a huge number and the loop checks nothing.
        for (unsigned py = y - margin; py < y + 16 * scale + margin; ++py) {
            for (unsigned px = x - margin; px < x + 8 * scale + margin; ++px) {
                const bool inside = px >= x && px < x + 8 * scale && py >= y && py < y + 16 * scale;
                // inside is tested first, since left of the glyph px - x wraps and would index
                // outside the array. Dividing by scale leads back to the font pixel: at scale 2,
                // offsets 6 and 7 both read column 3.
                const bool set = inside && glyph[((py - y) / scale) * 8 + (px - x) / scale] == 255;
                ASSERT_EQ(set, Lit(px, py)) << character << " at (" << px << ", " << py << ")";
            }
        }
    }

    OrthogonalCamera* camera = nullptr;
};

}  // namespace

TEST_F(DebugFontDisplayTest, LayoutAndBatchesTable) {
    struct Case {
        const char* text;
        float height;
        std::vector<int> batches;  // vertices per primitive
    };
    // Height is 16 per line, and 16 even for empty text. Each visible glyph takes 4 vertices and
    // the lines share one primitive, so "A\nB" gives 8 vertices and 2 * 16 = 32.
    const Case cases[] = {
        {"AB", 16, {8}},
        {"A\nB", 32, {8}},
        {"AB\n", 16, {8}},      // the final line feed adds no line
        {"A\n\nB", 48, {8}},
        {"A\r B", 16, {8}},     // carriage return: nothing; space: no quad
        {"   ", 16, {}},        // spaces only: nothing drawn
        {"", 16, {}},
        {"\n", 16, {}},
        {"\n\n", 32, {}},
    };
    for (const Case& c : cases) {
        float height = 0;
        EXPECT_EQ(c.batches, Batches(c.text, unsigned(std::strlen(c.text)), &height)) << c.text;
        EXPECT_EQ(c.height, height) << c.text;
    }
    EXPECT_FLOAT_EQ(40.0f, DebugFontDisplay::RenderString("   ", 0, 0, ColorRGBA::WHITE, 2.5f));
    EXPECT_FLOAT_EQ(80.0f, DebugFontDisplay::RenderString("x\ny", 0, 0, ColorRGBA::WHITE, 2.5f));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

TEST_F(DebugFontDisplayTest, TextWithoutGlyphsChangesNoRenderState) {
    const s32 depth = RenderStatesStack::GetDepth();
    const s32 alphaTest = RenderStatesCacheBase::states[s32(RenderState::AlphaTest)].value;
    GXHostStartRecording();
    DebugFontDisplay::RenderString("  \r\n ", 0, 0, ColorRGBA::WHITE, 1.0f);
    GXHostStopRecording();
    EXPECT_TRUE(GXHostTakeRecording().empty());
    // Drawing pushes and pops: the stack and the states are as before.
    DebugFontDisplay::RenderString("A", 0, 0, ColorRGBA::WHITE, 1.0f);
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    EXPECT_EQ(alphaTest, RenderStatesCacheBase::states[s32(RenderState::AlphaTest)].value);
}

TEST_F(DebugFontDisplayTest, NullTextDrawsNothing) {
    GXHostStartRecording();
    // Null is not the same as empty: it gives height 0, where "" gives 16, and in the next call it
    // outweighs the length of 12.
    EXPECT_EQ(0.0f, DebugFontDisplay::RenderString(nullptr, 0, 0, ColorRGBA::WHITE, 1.0f));
    EXPECT_EQ(0.0f, DebugFontDisplay::RenderCharacterArray(nullptr, 12, 0, 0, ColorRGBA::WHITE, 1.0f));
    GXHostStopRecording();
    EXPECT_TRUE(GXHostTakeRecording().empty());
}

TEST_F(DebugFontDisplayTest, LongTextIsDrawnInBatchesOfTheCacheSize) {
    // 5,000 glyphs on one line: four full batches and the rest, nothing
    // written past the cache (the address sanitizer watches).
    const std::string line(5000, 'x');
    float height = 0;
    // A full batch is 1,024 glyphs of 4 vertices, so 4,096. Four of them take 4,096 of the 5,000
    // glyphs, and the other 904 give 904 * 4 = 3,616 vertices.
    EXPECT_EQ((std::vector<int>{4096, 4096, 4096, 4096, 3616}), Batches(line.c_str(), 5000, &height));
    EXPECT_EQ(16.0f, height);
    // Spaces do not fill the cache: 1,024 glyphs among spaces are one batch.
    std::string spaced;
    for (int i = 0; i < 1024; ++i) spaced += "y ";
    EXPECT_EQ(std::vector<int>{4096}, Batches(spaced.c_str(), unsigned(spaced.size()), &height));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

TEST_F(DebugFontDisplayTest, GlyphsLandAtThePen) {
    EXPECT_EQ(16.0f, DebugFontDisplay::RenderString("AB", 10, 20, ColorRGBA::WHITE, 1.0f));
    ExpectGlyphAt('A', 10, 20);
    ExpectGlyphAt('B', 18, 20);
    EXPECT_EQ(32.0f, DebugFontDisplay::RenderString("A\nB", 100, 60, ColorRGBA::WHITE, 1.0f));
    ExpectGlyphAt('A', 100, 60);
    ExpectGlyphAt('B', 100, 76);
    EXPECT_EQ(32.0f, DebugFontDisplay::RenderString("g", 200, 60, ColorRGBA::WHITE, 2.0f));
    // At scale 2 the glyph covers 16 x 32 pixels; the ring of black round it would show a
    // neighbouring cell of the texture bleeding in.
    ExpectGlyphAt('g', 200, 60, 2, 1);
    DebugFontDisplay::RenderString("X", 300, 100, ColorRGBA::WHITE, 1.0f);
    ExpectGlyphAt('X', 300, 100, 1, 2);
    // Beyond ASCII and below the space: e acute and control code 1 draw
    // their own glyphs.
    EXPECT_EQ(16.0f, DebugFontDisplay::RenderString("\xE9\x01", 400, 100, ColorRGBA::WHITE, 1.0f));
    // Where char is signed the byte 0xE9 arrives as -23, so drawing has to take it as 233 to pick
    // this glyph.
    ExpectGlyphAt(0xE9, 400, 100);
    ExpectGlyphAt(0x01, 408, 100);
}

TEST_F(DebugFontDisplayTest, FullScreenOfTextReachesItsLastCell) {
    // 28 lines of 80: more glyphs than one batch holds.
    std::string screen;
    for (int row = 0; row < 28; ++row) screen += std::string(80, 'H') + "\n";
    EXPECT_EQ(448.0f, DebugFontDisplay::RenderString(screen.c_str(), 0, 0, ColorRGBA::WHITE, 1.0f));
    ExpectGlyphAt('H', 0, 0);
    unsigned char glyph[128];
    DebugFontData::GetCharacterData('H', glyph);
    for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            // The last cell is column 79, row 27: x = 79 * 8 = 632, y = 27 * 16 = 432. Its glyph
            // is in the third batch (2,240 = 1,024 + 1,024 + 192), so the pen must carry on across
            // batches.
            ASSERT_EQ(glyph[y * 8 + x] == 255, Lit(632 + x, 432 + y)) << x << ", " << y;
        }
    }
}

TEST_F(DebugFontDisplayTest, Character200IsGlyphRow6Column8) {
    // A picture with one marked cell, asymmetric so that a mirrored or
    // shifted cell would not match.
    Image image(256, 128, 32);
    std::memset(image.pixels, 0, size_t(image.pitch) * 128);
    auto marked = [](unsigned x, unsigned y) { return (x + 2 * y) % 5 == 0 || (x == 7 && y == 0); };
    for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            // 200 = 6 * 32 + 8, so the cell starts at x = 64, y = 96 of the picture. Four bytes of
            // 255 are opaque white whatever the channel order.
            if (marked(x, y)) std::memset(image.pixels + (6 * 16 + y) * image.pitch + (8 * 8 + x) * 4, 255, 4);
        }
    }
    DebugFontDisplay::GetFontTexture()->FromImage(&image, 0);
    // After 200 come cells near it in the picture: 201 to its right, 8 in the same column of row
    // 0, and 232 one row below. They are blank, so light there means a wrong row or column. Seven
    // characters make the 56 pixels checked below.
    const char text[] = {char(200), ' ', char(201), ' ', char(8), ' ', char(232), 0};
    DebugFontDisplay::RenderString(text, 40, 40, ColorRGBA::WHITE, 1.0f);
    for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 56; ++x) {
            ASSERT_EQ(x < 8 && marked(x, y), Lit(40 + x, 40 + y)) << x << ", " << y;
        }
    }
}

TEST_F(DebugFontDisplayTest, ColourTintsTheGlyphs) {
    DebugFontDisplay::RenderString("|", 50, 50, ColorRGBA::GREEN, 1.0f);
    const GXColor on = GXHostReadEfbColor(53, 55);  // the bar is column 3
    EXPECT_EQ(0, on.r);
    EXPECT_EQ(255, on.g);
    EXPECT_EQ(0, on.b);
}

TEST(DebugFontBmpTest, TheBmpReaderReadsTheBuiltInFont) {
    std::vector<unsigned char> bytes(DebugFontData::fontData, DebugFontData::fontData + DebugFontData::kFontDataSize);
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    BmpReader reader;
    std::unique_ptr<Image> image(reader.Read(&file));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2048, image->width);
    EXPECT_EQ(16, image->height);
    // Palette entry 0, white, is a glyph pixel.
    unsigned char glyph[128];
    for (int c = 0; c < 256; ++c) {
        DebugFontData::GetCharacterData(c, glyph);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The picture is one row of 256 cells, so 'A' (65) starts at x = 520. Here y
                // counts from the top although the file stores the bottom row first, so the reader
                // has to turn the rows over.
                const ColorRGBA pixel = image->GetPixelRGBA(c * 8 + x, y);
                ASSERT_EQ(glyph[y * 8 + x] == 255 ? 0xFFFFFFFFu : 0x000000FFu, pixel.value) << c << " " << x << "," << y;
            }
        }
    }
}

namespace {

// Counts its destructions.
struct CountedStyle : FontStyle {
    ~CountedStyle() override { ++deleted; }
    static inline int deleted = 0;
};
struct CountedText : FormatTextTree {
    ~CountedText() override { ++deleted; }
    static inline int deleted = 0;
};

}  // namespace

TEST(TextDisplayTest, InitSetsSnapModesAndExitFreesFontsTextsAndPages) {
    CountedStyle::deleted = 0;  // counts of an earlier repeat
    CountedText::deleted = 0;
    TextDisplay* display = TextDisplay::Instance();
    display->Init();
    EXPECT_EQ(6u, display->GetSnapModes() & 6u);
    FontPage* page = new FontPage("page");
    FontPageManager::Instance()->Add(page);
    page->AddReference();  // held twice: Exit still destroys it
    display->AddFont("a", new Font(page, new CountedStyle, nullptr, nullptr, nullptr));
    display->AddText(new CountedText);
    display->Exit();
    // One, not zero or two: the style goes with its font exactly once, and the test deletes
    // nothing that it handed over.
    EXPECT_EQ(1, CountedStyle::deleted);
    EXPECT_EQ(1, CountedText::deleted);
    EXPECT_EQ(0u, display->GetFontCount());
    EXPECT_EQ(0u, display->GetTextCount());
    EXPECT_EQ(0u, FontPageManager::Instance()->GetCount());
}
