/*
 * Checks two ways of drawing without the render queue: the fail-safe text, which writes luma and
 * chroma straight into the shown frame buffer, and immediate-mode quads through the graphics
 * library. The text code is a template over its pixel writer, so the layout is tested first with a
 * recorder in place of the screen, then the colour conversion, then the real bytes. The last tests
 * draw plain and textured quads and follow which shader a draw uses while one is locked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/FailSafeRenderer.h"
#include "engine/device/FailSafeRendererBase.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderObject.h"
#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Text = FailSafeRendererBase<FailSafeRenderer>;

// Records the pixels drawn instead of setting them.
struct Recorder {
    // The same 640 by 456 that the real writer reports in the screen tests, so cells found right
    // here are right on the screen too.
    static inline u32 width = 640;
    static inline u32 height = 456;
    static inline std::vector<std::pair<unsigned, unsigned>> pixels;
    static void SetPixel(unsigned x, unsigned y, ColorRGBA) { pixels.emplace_back(x, y); }
    // Rectangles are dropped, which leaves only glyph pixels in the list to compare.
    static void Fill(const IRect&, ColorRGBA) {}
};
using RecordedText = FailSafeRendererBase<Recorder>;

// A character and the top left pixel of its cell, which is 8 pixels wide and 16 high.
struct Cell {
    char character;
    unsigned x, y;
};

// The pixels of the given characters drawn one by one at their cells.
std::vector<std::pair<unsigned, unsigned>> PixelsOf(const std::vector<Cell>& cells) {
    // The list is static and shared by all recorded drawing, so it is emptied first; the caller
    // gets a copy that survives the next clear.
    Recorder::pixels.clear();
    for (const Cell& c : cells) RecordedText::RenderCharacter(static_cast<unsigned char>(c.character), c.x, c.y, ColorRGBA::WHITE);
    return Recorder::pixels;
}

}  // namespace

// Each text is drawn twice: character by character at the cells expected, then as one string.
// Equal pixel lists, order included, mean equal layout, whatever the glyphs look like.
TEST(FailSafeTextTest, LayoutTable) {
    struct Case {
        const char* text;
        unsigned height;
        std::vector<Cell> cells;
    };
    // Text starts at (64, 45). A newline moves down 16, so C lands at y 61 and the height is 32,
    // but a newline at the very end adds no height. A space takes a cell without pixels, putting B
    // at 64 + 16 = 80, and a tab moves on to a column that is a multiple of four, 64 + 4 x 8 = 96.
    const Case cases[] = {
        {"A", 16, {{'A', 64, 45}}},
        {"AB\nC", 32, {{'A', 64, 45}, {'B', 72, 45}, {'C', 64, 61}}},
        {"AB\n", 16, {{'A', 64, 45}, {'B', 72, 45}}},
        {"A B", 16, {{'A', 64, 45}, {'B', 80, 45}}},
        {"A\tB", 16, {{'A', 64, 45}, {'B', 96, 45}}},  // column 1 -> 4
        {"ABCD\tE", 16, {{'A', 64, 45}, {'B', 72, 45}, {'C', 80, 45}, {'D', 88, 45}, {'E', 96, 45}}},  // column 4 stays
    };
    for (const Case& c : cases) {
        // Must be taken before the clear below, since PixelsOf records into the same list.
        const auto expected = PixelsOf(c.cells);
        Recorder::pixels.clear();
        EXPECT_EQ(c.height, RecordedText::RenderString(c.text, 0, 0, ColorRGBA::WHITE)) << c.text;
        EXPECT_EQ(expected, Recorder::pixels) << c.text;
    }
    // 63 characters fit a line (64 + 62 x 8 + 8 < 576); the next one wraps.
    std::vector<Cell> wrapped;
    // The 63rd character starts at 560 and ends at 568. The next would end at 576 exactly, and
    // reaching the limit is already enough to wrap.
    for (unsigned i = 0; i < 63; ++i) wrapped.push_back({'x', 64 + i * 8, 45});
    wrapped.push_back({'y', 64, 61});
    const auto expected = PixelsOf(wrapped);
    Recorder::pixels.clear();
    EXPECT_EQ(32u, RecordedText::RenderString((std::string(63, 'x') + "y").c_str(), 0, 0, ColorRGBA::WHITE));
    EXPECT_EQ(expected, Recorder::pixels);
    // Text that reaches the bottom stops there: 21 lines of 16 in 364 - 16.
    std::string tall;
    for (int i = 0; i < 40; ++i) tall += "a\n";
    // Dividing the recorded pixels by the pixels of one glyph gives the number of lines drawn, so
    // a glyph without pixels has to stop the test first.
    const size_t perGlyph = PixelsOf({{'a', 0, 0}}).size();
    ASSERT_GT(perGlyph, 0u);
    Recorder::pixels.clear();
    const unsigned used = RecordedText::RenderString(tall.c_str(), 0, 0, ColorRGBA::WHITE);
    // The height returned is one line more than the lines drawn: 21 lines give 21 x 16 + 16 = 352.
    EXPECT_EQ(Recorder::pixels.size() / perGlyph * 16 + 16, used);
    unsigned lowest = 0;
    for (const auto& p : Recorder::pixels) lowest = std::max(lowest, p.second);
    EXPECT_LT(lowest, 45u + 364u);
}

TEST(FailSafeTextTest, Bt601Table) {
    struct Case {
        ColorRGBA color;
        u8 y, cb, cr;
    };
    // Luma runs from 16 to 235 and grey has both chromas at 128. Results are cut off, not rounded:
    // the standard's formula gives about 144.55 for green's luma and the table wants 144.
    const Case cases[] = {{ColorRGBA::WHITE, 235, 128, 128}, {ColorRGBA::BLACK, 16, 128, 128},
                          {ColorRGBA::RED, 81, 90, 239},     {ColorRGBA::GREEN, 144, 53, 34},
                          {ColorRGBA::BLUE, 40, 239, 109}};
    for (const Case& c : cases) {
        u8 y, cb, cr;
        FailSafeRenderer::ToYCbCr(c.color, y, cb, cr);
        EXPECT_EQ(c.y, y) << std::hex << c.color.value;
        EXPECT_EQ(c.cb, cb) << std::hex << c.color.value;
        EXPECT_EQ(c.cr, cr) << std::hex << c.color.value;
    }
}

class FailSafeScreenTest : public devicetest::DeviceTest {};

TEST_F(FailSafeScreenTest, PixelsGoToTheShownFrameBuffer) {
    RenderDevice::Instance()->GetBackBuffer()->Present();
    u8* shown = static_cast<u8*>(VIGetCurrentFrameBuffer());
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(640u, FailSafeRenderer::width);
    EXPECT_EQ(456u, FailSafeRenderer::height);
    Text::ClearScreen(ColorRGBA::BLACK);
    // Two neighbours: each keeps its luma, the pair takes the second's chroma.
    FailSafeRenderer::SetPixel(10, 2, ColorRGBA::RED);
    // Pixels 10 and 11 share four bytes: luma, Cb, luma, Cr. The second call writes its own luma,
    // 40, and replaces both chroma bytes with blue's 239 and 109, while the first pixel's luma
    // stays 81.
    FailSafeRenderer::SetPixel(11, 2, ColorRGBA::BLUE);
    const u8* pair = shown + (2 * 640 + 10) * 2;
    EXPECT_EQ(81, pair[0]);
    EXPECT_EQ(239, pair[1]);
    EXPECT_EQ(40, pair[2]);
    EXPECT_EQ(109, pair[3]);
    // Off the screen: ignored, nothing written past the buffer.
    FailSafeRenderer::SetPixel(640, 0, ColorRGBA::WHITE);
    // 640 and 456 are the first column and row outside the screen.
    FailSafeRenderer::SetPixel(0, 456, ColorRGBA::WHITE);
    // Starts ten pixels off the screen and is 30 wide, so after clipping it covers 0 to 19 in both
    // directions; 20 is the first pixel outside.
    Text::RenderSolidRectangle(IRect(-10, -10, 30, 30), ColorRGBA::WHITE);
    EXPECT_EQ(235, shown[(19 * 640 + 18) * 2 + 2]);  // (19, 19), the odd pixel of its pair, is white
    EXPECT_EQ(16, shown[(20 * 640 + 20) * 2]);       // (20, 20) is not
    // Runs past the right and bottom edges. The last pixel, (639, 455), must still be set, and its
    // luma is the third byte of the pair at 638.
    Text::RenderSolidRectangle(IRect(630, 450, 50, 50), ColorRGBA::WHITE);
    EXPECT_EQ(235, shown[(455 * 640 + 638) * 2 + 2]);
}

// The layout table uses the same glyph code on both sides and would miss a mirrored or shifted
// glyph, so here the pixels are compared with a picture drawn by hand.
TEST_F(FailSafeScreenTest, TextLandsAsTheGlyphsPixels) {
    RenderDevice::Instance()->GetBackBuffer()->Present();
    const u8* shown = static_cast<const u8*>(VIGetCurrentFrameBuffer());
    ASSERT_NE(nullptr, shown);
    Text::ClearScreen(ColorRGBA::BLACK);
    EXPECT_EQ(16u, Text::RenderString("T|", 0, 0, ColorRGBA::WHITE));
    // "T" and "|" in the two cells from (64, 45), drawn here by hand.
    const char* const picture[16] = {
        "................", "................", "................", "#######....#....",
        "...#.......#....", "...#.......#....", "...#.......#....", "...#.......#....",
        "...#.......#....", "...#.......#....", "...#.......#....", "...#.......#....",
        "...#.......#....", "...........#....", "...........#....", "................",
    };
    // One pixel of margin all round must stay black.
    for (unsigned y = 44; y < 45 + 17; ++y) {
        for (unsigned x = 63; x < 64 + 17; ++x) {
            // Comes before the picture lookup, so the margin never indexes outside the 16 by 16
            // picture.
            const bool inside = y >= 45 && y < 61 && x >= 64 && x < 80;
            const bool set = inside && picture[y - 45][x - 64] == '#';
            // An even pixel has its luma in byte 0 of the pair and an odd one in byte 2, so x = 65
            // reads two bytes after the pair at 64.
            const u8 luma = shown[(y * 640 + (x & ~1u)) * 2 + (x & 1) * 2];
            EXPECT_EQ(set ? 235 : 16, luma) << "(" << x << ", " << y << ")";
        }
    }
}

namespace {

class RenderImmediateTest : public devicetest::OrthoScreenTest {};

// Draws one coloured quad through the renderer it is given.
class QuadObject : public RenderObject {
public:
    void Render(RendererInterface* renderer) const override { renderer->RenderPrimitives(shader, nullptr, DrawCall{}); }
    // Left empty because the test hands the object to the renderer itself.
    void Queue() override {}
    const Shader* shader = nullptr;
};

// Records the shader that each draw was made with.
class SpyShader : public Shader {
public:
    // Called on a const shader once for each draw, which is why the counter is mutable.
    void CachedPreRender() const override { ++uses; }
    mutable int uses = 0;
};

}  // namespace

TEST_F(RenderImmediateTest, QuadsInImmediateMode) {
    const Vector3 corners[4] = {{100, 100, 0.5f}, {200, 100, 0.5f}, {200, 150, 0.5f}, {100, 150, 0.5f}};
    const unsigned colours[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    Render3D::InternalRenderQuad(corners, colours);
    EXPECT_EQ(255, GXHostReadEfbColor(150, 120).r);
    EXPECT_EQ(0, GXHostReadEfbColor(150, 160).r);

    // A green texture times white corners; the material holds no texture afterwards.
    TextureBase<TextureImpl>* green = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    green->GetImpl()->LockAllLevels(TEXTURE_LOCK_WRITE);
    u8* tile = green->GetImpl()->GetLockedData();
    // RGBA8 stores a tile of 4 by 4 texels as 32 bytes of alpha and red pairs, then 32 of green
    // and blue pairs. The texture is exactly one tile, so this loop fills it with opaque green.
    for (int i = 0; i < 16; ++i) {
        tile[i * 2] = 255;
        tile[i * 2 + 1] = 0;
        tile[32 + i * 2] = 255;
        tile[32 + i * 2 + 1] = 0;
    }
    green->GetImpl()->Unlock(0);
    const unsigned white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector3 lower[4] = {{100, 200, 0.5f}, {200, 200, 0.5f}, {200, 250, 0.5f}, {100, 250, 0.5f}};
    Render3D::InternalRenderQuad(lower, white, uv, green);
    EXPECT_EQ(255, GXHostReadEfbColor(150, 220).g);
    // Only the creator's reference is left; a material still holding the texture would make this
    // 2.
    EXPECT_EQ(1, green->GetReferenceCount());
    green->RemoveReference();
    EXPECT_EQ(0u, GXHostGetError());
}

// Queue draws at once, so the counters can be read right after each call. The lock is static: it
// is set through the class, yet changes what the existing renderer uses.
TEST_F(RenderImmediateTest, LockedShaderReplacesEveryDrawsShader) {
    SpyShader own, locked;
    QuadObject object;
    object.shader = &own;
    ImmediateRenderer renderer;
    renderer.Queue(&object);
    EXPECT_EQ(1, own.uses);
    ImmediateRenderer::LockShader(&locked);
    renderer.Queue(&object);
    EXPECT_EQ(1, own.uses);
    EXPECT_EQ(1, locked.uses);
    // Needed before the test ends, as the lock would otherwise outlive the shader on this stack.
    // The object's own shader is used again at once.
    ImmediateRenderer::UnlockShader();
    renderer.Queue(&object);
    EXPECT_EQ(2, own.uses);
    own.AddReference();  // stack objects: never deleted by a count
    locked.AddReference();
}

#ifndef NDEBUG
// The failing call runs in a child process, so the abort does not end the other tests. Built only
// where assertions are compiled in.
TEST(ImmediateRendererDeathTest, UnlockWithNothingLockedAsserts) {
    EXPECT_DEATH(ImmediateRenderer::UnlockShader(), "no shader locked");
}
#endif
