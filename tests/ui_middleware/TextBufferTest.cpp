// Text buffers on a recording renderer, with fonts written here: clipping
// and texture cuts worked out by hand, turned and missing glyphs, grouping by
// page, direct draws and the split of a run over renderer caches.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/swf/FI.h"
#include "platform/swf/RecordingHost.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/ResourceDoubles.h"
#include "ui_middleware/ResourceLoader.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/Text.h"
#include "ui_middleware/TextBuffer.h"

namespace {

using TextBytes = std::vector<unsigned char>;

// Four packed floats, 16 bytes, matching the data the buffer passes with VERTEX_XY32UV32, so the
// renderer below can read that data through this type. The comparison is exact, without tolerance.
struct TextVertex {
    float x, y, u, v;
    bool operator==(const TextVertex&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages instead of
// dumping raw bytes.
void PrintTo(const TextVertex& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.u << ", " << v.v << ")"; }

// One glyph of a test font: offsets as drawn (the file stores them plus 2).
struct TextGlyph {
    unsigned code;
    unsigned page;
    // The texture corners, start and end. An s1 smaller than s0 marks a glyph stored turned.
    float s0, t0, s1, t1;
    int x, y, width, height;
};

// A version 4 font file: design size, pages "p0", "p1", ..., glyphs sorted.
TextBytes TextFontFile(unsigned size, unsigned pages, const std::vector<TextGlyph>& glyphs) {
    // The header is 12 bytes, with size and glyph count as 16-bit values, low byte first.
    TextBytes out = {4, std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(pages),
                     std::uint8_t(glyphs.size()), std::uint8_t(glyphs.size() >> 8), 0, 0, 0, 0, 0, 0};
    // Each page name is a letter, one digit and a terminating zero, so this works for up to ten
    // pages.
    for (unsigned i = 0; i < pages; ++i) out.insert(out.end(), {'p', std::uint8_t('0' + i), 0});
    auto u16 = [&](unsigned v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto f32 = [&](float f) {
        std::uint32_t bits;
        // Copies the bits of the float, which avoids the undefined behaviour of reading it through
        // an integer pointer.
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
    };
    // Each record takes 27 bytes: 2 for the code, 1 for the page, 16 for the texture corners and 8
    // for offsets and size. They are written in the order given, so the caller has to pass them
    // sorted by code.
    for (const TextGlyph& g : glyphs) {
        u16(g.code);
        out.push_back(std::uint8_t(g.page));
        f32(g.s0);
        f32(g.t0);
        f32(g.s1);
        f32(g.t1);
        // An offset of 3 is stored as 5; -4 becomes -2 and is stored as 0xFFFE, so a reader must
        // take the field as signed before it subtracts the 2.
        u16(unsigned(g.x + 2) & 0xFFFF);
        u16(unsigned(g.y + 2) & 0xFFFF);
        u16(unsigned(g.width));
        u16(unsigned(g.height));
    }
    return out;
}

// Records the calls a text buffer makes; caches are numbered from 1.
class TextRecordingRenderer : public vesk::Renderer {
public:
    struct Draw {
        std::uintptr_t cache;  // 0: direct
        unsigned long first, count;
        VertexFormat format;
        PrimitiveType primitive;
        std::vector<TextVertex> vertices;  // direct draws only
    };
    struct Feed {
        std::uintptr_t cache;
        unsigned long first, count;
        VertexFormat format;
    };

    // The handle is the number of caches created so far, which makes the first one 1 and keeps a
    // real handle from being null. The reported bytes are 16 a vertex plus an invented 32 for each
    // cache, so the byte tests notice a total that is worked out instead of taken from here.
    void* CreateVertexCache(unsigned long count, VertexFormat format, unsigned long& bytes) override {
        if (refuseCaches) return nullptr;
        created.push_back(count);
        EXPECT_EQ(format, VERTEX_XY32UV32);
        bytes = count * 16 + 32;
        cacheData.emplace_back(count);
        return reinterpret_cast<void*>(std::uintptr_t(created.size()));
    }
    // The deletion is just noted. The contents stay in cacheData, so Drawn() still works
    // afterwards.
    int DeleteVertexCache(void* cache) override {
        deleted.push_back(reinterpret_cast<std::uintptr_t>(cache));
        return 0;
    }
    // Copies the vertices into the cache's own store, which Drawn() later reads. The handle minus
    // 1 is the index, and at() throws for a handle that was never given out.
    int FeedVertexCache(void* cache, const void* data, unsigned long first, unsigned long count,
                        VertexFormat format) override {
        const auto id = reinterpret_cast<std::uintptr_t>(cache);
        feeds.push_back({id, first, count, format});
        const auto* v = static_cast<const TextVertex*>(data);
        std::vector<TextVertex>& into = cacheData.at(id - 1);
        EXPECT_LE(first + count, into.size());
        // The expectation above reports a feed past the end of the cache; the second condition
        // keeps such a feed from writing outside the vector as well.
        for (unsigned long i = 0; i < count && first + i < into.size(); ++i) into[first + i] = v[i];
        return 0;
    }
    int RenderVertexCache(void* cache, unsigned long first, unsigned long count, VertexFormat format,
                          PrimitiveType primitive) override {
        draws.push_back({reinterpret_cast<std::uintptr_t>(cache), first, count, format, primitive, {}});
        return 0;
    }
    int RenderDirect(const void* data, unsigned long count, VertexFormat format, PrimitiveType primitive) override {
        const auto* v = static_cast<const TextVertex*>(data);
        if (log != nullptr) log->push_back("draw " + std::to_string(count));
        // The vertices are copied because the data belongs to the text buffer, which may be gone
        // by the time a test looks at them.
        draws.push_back({0, 0, count, format, primitive, std::vector<TextVertex>(v, v + count)});
        return 0;
    }
    int SetColor(const vesk::Color&) override { return 0; }

    // The vertices the draws show, in order, wherever they lie.
    std::vector<TextVertex> Drawn() const {
        // Cached draws are looked up now and not when they were made, so the result shows the
        // present contents of the caches. That makes a cached run comparable with a direct one.
        std::vector<TextVertex> out;
        for (const Draw& d : draws) {
            if (d.cache == 0) {
                out.insert(out.end(), d.vertices.begin(), d.vertices.end());
            } else {
                const std::vector<TextVertex>& c = cacheData.at(d.cache - 1);
                out.insert(out.end(), c.begin() + long(d.first), c.begin() + long(d.first + d.count));
            }
        }
        return out;
    }

    bool refuseCaches = false;
    // Points into a log owned by the test, so it must be reset before that log goes.
    std::vector<std::string>* log = nullptr;  // direct draws are noted here too
    std::vector<unsigned long> created;
    std::vector<std::uintptr_t> deleted;
    std::vector<Feed> feeds;
    std::vector<Draw> draws;
    std::vector<std::vector<TextVertex>> cacheData;
};

// Glyph 'A': 20 units wide, 10 high, upright in the middle of page 0.
const TextGlyph kTextUpright = {'A', 0, 0.25f, 0.0f, 0.75f, 0.5f, 0, 0, 20, 10};
// Glyph 'T': the same size, stored turned (uE < uS) on page 1.
const TextGlyph kTextTurned = {'T', 1, 0.75f, 0.0f, 0.25f, 0.5f, 0, 0, 20, 10};
// Glyph 'Z': no width.
const TextGlyph kTextZeroWidth = {'Z', 0, 0.25f, 0.0f, 0.75f, 0.5f, 0, 0, 0, 10};
// Glyph 'o': offsets (3, -4), 8 x 6, on page 1.
const TextGlyph kTextOffset = {'o', 1, 0.5f, 0.5f, 1.0f, 1.0f, 3, -4, 8, 6};

class TextBufferTest : public ::testing::Test {
protected:
    // Writes the font file into the reader double and loads it through the ordinary loader, so the
    // tests use a descriptor built by the real parsing code. The engine takes the factory's
    // address, which is why the factory is declared before it.
    TextBufferTest() : m_engine(&factory) {
        // Design size 16: a glyph height of 4 is scale 1.
        factory.reader.bytes = [] {
            // The glyphs are in code order: A is 65, T is 84, Z is 90 and o is 111.
            TextBytes f = TextFontFile(16, 2, {kTextUpright, kTextTurned, kTextZeroWidth, kTextOffset});
            return std::string(f.begin(), f.end());
        }();
        font = vesk::ResourceLoader(&player, nullptr)
                   .GetSharedResource<vesk::FontDescriptor>("f.vfd", vesk::Player::kFontDescriptor);
        // The loader above has no manager, so the font is added to one here. It is loaded when
        // this returns, without a tick.
        manager.AddResource(font.GetPtr(), nullptr);
        EXPECT_EQ(font->GetLoadStatus(), 2);
        state = player.GetPrivate();
        // Direct drawing is the default for these tests; those about caches switch them on before
        // they create a buffer.
        state->vertexCachesEnabled = false;
    }
    // No core runs here: every block was the middleware's own, and it names
    // no source place to the hook.
    ~TextBufferTest() override { EXPECT_EQ(vesk_test::CountingHooks::Placed(), 0) << "allocations named a place"; }

    // The order of these members matters. They are destroyed in reverse, so the font goes before
    // the manager and player, and those before the engine and the factory.
    vesk_test::CountingFactory factory;
    vesk_test::RunningEngine m_engine;
    vesk::Player player;
    vesk::ResourceManager manager{&player};
    VeskGear::RefCountedPtr<vesk::FontDescriptor> font;
    vesk::PlayerPrivate* state = nullptr;
    TextRecordingRenderer renderer;
    vesk::Color colour;
};

// Places the corners and lists them as two triangles that share the diagonal from top right to
// bottom left. The x and y already in the corners passed are overwritten. In the result vertex 1
// is the top right corner and vertex 4 the bottom right.
std::vector<TextVertex> TextQuad(float x0, float y0, float x1, float y1, TextVertex tl, TextVertex tr, TextVertex bl,
                                 TextVertex br) {
    tl.x = x0, tl.y = y0, tr.x = x1, tr.y = y0, bl.x = x0, bl.y = y1, br.x = x1, br.y = y1;
    return {tl, tr, bl, tr, br, bl};
}

TEST_F(TextBufferTest, ClippingCutsTheQuadAndItsTextureSpan) {
    // Scale 1, clip interval [left - 4, right + 4]. Upright 'A' spans u 0.25
    // to 0.75 over 20 units: 0.025 a unit.
    struct Case {
        const char* name;
        int x, left, right;
        bool clip;
        float x0, x1, uS, uE;
    };
    // In the first row the glyph covers [0, 20] and the clip starts at 2, so 2 units go and u
    // starts at 0.25 + 2 x 0.025 = 0.30. In the third it covers [-2, 18] and the clip is [2, 14]:
    // 4 units go on each side, 0.1 of u each, and both cuts are measured against the full 20
    // units.
    const Case cases[] = {
        {"left cut (the worked example)", 0, 6, 96, true, 2, 20, 0.30f, 0.75f},
        {"right cut", 90, 6, 96, true, 90, 100, 0.25f, 0.50f},
        {"both cuts use the uncut span", -2, 6, 10, true, 2, 14, 0.35f, 0.65f},
        {"inside: nothing moves", 10, 6, 96, true, 10, 30, 0.25f, 0.75f},
        {"clip off", 0, 6, 10, false, 0, 20, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        vesk::Text text(state);
        vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 1);
        ASSERT_NE(b, nullptr);
        // The scale is the height times 4 over the design size: 4 x 4 / 16 = 1.
        EXPECT_FLOAT_EQ(b->GetScale(), 1.0f);
        b->FeedCharacter('A', c.x, 7);
        // The clip edges are given after the characters, so the cuts are made while the vertices
        // are built and not while feeding.
        b->EndFeed(c.left, c.right, c.clip);
        // The renderer is shared by the cases; without this the count below would include the
        // draws of earlier rows.
        renderer.draws.clear();
        // A null core is accepted, and the draws still reach the renderer.
        text.Render(nullptr);
        ASSERT_EQ(renderer.draws.size(), 1u) << c.name;
        const std::vector<TextVertex> v = renderer.draws[0].vertices;
        ASSERT_EQ(v.size(), 6u) << c.name;
        const float y0 = 7, y1 = 17;
        const std::vector<TextVertex> want =
            TextQuad(c.x0, y0, c.x1, y1, {0, 0, c.uS, 0.0f}, {0, 0, c.uE, 0.0f}, {0, 0, c.uS, 0.5f},
                     {0, 0, c.uE, 0.5f});
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, want[i].x) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(v[i].y, want[i].y) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(v[i].u, want[i].u) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(v[i].v, want[i].v) << c.name << " vertex " << i;
        }
    }
}

TEST_F(TextBufferTest, TurnedGlyphCutsAlongVAndSwapsTheSideCorners) {
    vesk::Text text(state);
    // 'T' runs from u 0.75 down to 0.25, and that order is what marks it as turned.
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 1);
    b->FeedCharacter('T', 0, 0);
    b->EndFeed(6, 14, true);  // [2, 18]: 2 off the left, 2 off the right
    text.Render(nullptr);
    ASSERT_EQ(renderer.draws.size(), 1u);
    // v runs 0 to 0.5 over 20 units: 0.025 a unit; u stays put.
    const std::vector<TextVertex> want = {
        {2, 0, 0.75f, 0.05f}, {18, 0, 0.75f, 0.45f}, {2, 10, 0.25f, 0.05f},
        {18, 0, 0.75f, 0.45f}, {18, 10, 0.25f, 0.45f}, {2, 10, 0.25f, 0.05f},
    };
    const std::vector<TextVertex>& got = renderer.draws[0].vertices;
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(got[i].u, want[i].u) << i;
        EXPECT_FLOAT_EQ(got[i].v, want[i].v) << i;
    }
}

// Characters are gathered by texture so that each page needs one draw. The groups are ordered by
// page and not by first use: 'o' on page 1 is fed first and still ends up last.
TEST_F(TextBufferTest, GroupsGoByPageWithMissingGlyphsFirst) {
    vesk::Text text(state);
    // Height 8: scale 2.
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 8, colour, 4);
    b->FeedCharacter('o', 100, 50);  // page 1
    b->FeedCharacter('A', 0, 0);     // page 0
    b->FeedCharacter('?', 30, 40);   // no glyph
    b->FeedCharacter('o', 200, 50);  // page 1 again
    ASSERT_EQ(b->GetGroupCount(), 3u);
    // A null texture marks the group of characters the font has no glyph for.
    EXPECT_EQ(b->GetGroupTexture(0), nullptr);
    EXPECT_EQ(b->GetGroupTexture(1), font->GetTexture(0));
    EXPECT_EQ(b->GetGroupTexture(2), font->GetTexture(1));
    EXPECT_NE(font->GetTexture(0), font->GetTexture(1));
    EXPECT_EQ(b->GetGroupCharacters(2).Size(), 2u);
    // Within a group the feeding order is kept.
    EXPECT_EQ(b->GetGroupCharacters(2)[1].x, 200);

    b->EndFeed(0, 0, false);
    text.Render(nullptr);
    // Caches off: one direct triangle list of format 1 per group, the data
    // walked group by group.
    ASSERT_EQ(renderer.draws.size(), 3u);
    // Six vertices for each character, and the page 1 group has two of them.
    const unsigned long counts[] = {6, 6, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderer.draws[i].cache, 0u);
        EXPECT_EQ(renderer.draws[i].count, counts[i]);
        EXPECT_EQ(renderer.draws[i].format, vesk::Renderer::VERTEX_XY32UV32);
        EXPECT_EQ(renderer.draws[i].primitive, vesk::Renderer::kTriangleList);
    }
    // The missing glyph: a quad of no size at its origin, texture 0.
    for (const TextVertex& v : renderer.draws[0].vertices) EXPECT_EQ(v, (TextVertex{30, 40, 0, 0}));
    // 'o' at scale 2: offsets (6, -8), 16 x 12.
    EXPECT_EQ(renderer.draws[2].vertices[0], (TextVertex{106, 42, 0.5f, 0.5f}));
    // Vertex 4 is the bottom right corner: 106 + 16 and 42 + 12.
    EXPECT_EQ(renderer.draws[2].vertices[4], (TextVertex{122, 54, 1.0f, 1.0f}));
    // Vertex 6 opens the quad of the second 'o', which was fed 100 units further right.
    EXPECT_EQ(renderer.draws[2].vertices[6], (TextVertex{206, 42, 0.5f, 0.5f}));
    EXPECT_TRUE(renderer.created.empty());
}

TEST_F(TextBufferTest, ZeroWidthGlyphIsClippedWithoutDividingByZero) {
    vesk::Text text(state);
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 1);
    b->FeedCharacter('Z', 0, 0);
    b->EndFeed(6, 96, true);  // x0 = 0 moves to 2
    text.Render(nullptr);
    ASSERT_EQ(renderer.draws.size(), 1u);
    // Both sides land on x = 2 and the texture span stays whole. Dividing the cut by the width of
    // 0 would give an infinity or a NaN in u, which the exact comparison below would catch.
    const std::vector<TextVertex> want = TextQuad(2, 0, 2, 10, {0, 0, 0.25f, 0}, {0, 0, 0.75f, 0},
                                                  {0, 0, 0.25f, 0.5f}, {0, 0, 0.75f, 0.5f});
    EXPECT_EQ(renderer.draws[0].vertices, want);
}

TEST_F(TextBufferTest, RunIsSplitOverCachesAndDrawnAcrossTheirEnds) {
    state->vertexCachesEnabled = true;
    state->minVertexCountPerCache = 12;
    state->maxVertexCountPerCache = 14;  // 12 a cache: a multiple of 3
    const std::uint32_t before = state->rendererCacheBytes;
    std::vector<TextVertex> direct;
    {
        // The same text drawn directly, for the expected vertices.
        state->vertexCachesEnabled = false;
        // The switch has to be off before this buffer is created, because caches are made in
        // CreateBuffer.
        vesk::Text text(state);
        vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 5);
        for (int i = 0; i < 3; ++i) b->FeedCharacter('A', i * 20, 0);
        for (int i = 0; i < 2; ++i) b->FeedCharacter('o', i * 10, 30);
        b->EndFeed(0, 0, false);
        text.Render(nullptr);
        direct = renderer.Drawn();
        // Clears the direct draws so that the counts further down are those of the cached run.
        renderer.draws.clear();
        state->vertexCachesEnabled = true;
    }
    vesk::Text text(state);
    // The caches are sized from the announced 5 characters, 6 vertices each, before a single one
    // is fed.
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 5);
    // 30 vertices: ceil(30 / 12) = 3 caches, the last with the rest.
    EXPECT_EQ(renderer.created, (std::vector<unsigned long>{12, 12, 6}));
    // With the renderer's 32 bytes for each cache this is 96 + 480 = 576.
    EXPECT_EQ(b->GetCacheBytes(), 3 * 32u + 30 * 16u);
    // The player keeps a total over its buffers, and this one adds exactly its own share.
    EXPECT_EQ(state->rendererCacheBytes, before + b->GetCacheBytes());
    for (int i = 0; i < 3; ++i) b->FeedCharacter('A', i * 20, 0);
    for (int i = 0; i < 2; ++i) b->FeedCharacter('o', i * 10, 30);
    b->EndFeed(0, 0, false);
    EXPECT_EQ(b->GetVertexData(), nullptr);  // freed once in the caches
    ASSERT_EQ(renderer.feeds.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        // Each cache is filled once, from its start, with the next part of the run.
        EXPECT_EQ(renderer.feeds[i].cache, i + 1);
        EXPECT_EQ(renderer.feeds[i].first, 0u);
        EXPECT_EQ(renderer.feeds[i].count, i < 2 ? 12u : 6u);
        EXPECT_EQ(renderer.feeds[i].format, vesk::Renderer::VERTEX_XY32UV32);
    }
    text.Render(nullptr);
    // Page 0's 18 vertices: cache 1 whole, cache 2 [0, 6); page 1's 12:
    // cache 2 [6, 12), cache 3 [0, 6).
    ASSERT_EQ(renderer.draws.size(), 4u);
    // Two groups need four draws, because a draw cannot reach past the end of its cache and each
    // group lies in two of them.
    const std::uintptr_t caches[] = {1, 2, 2, 3};
    const unsigned long firsts[] = {0, 0, 6, 0}, counts[] = {12, 6, 6, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(renderer.draws[i].cache, caches[i]) << i;
        EXPECT_EQ(renderer.draws[i].first, firsts[i]) << i;
        EXPECT_EQ(renderer.draws[i].count, counts[i]) << i;
        EXPECT_EQ(renderer.draws[i].primitive, vesk::Renderer::kTriangleList) << i;
    }
    // The vertices of all draws in order equal the direct run, so the split neither loses, repeats
    // nor reorders any.
    EXPECT_EQ(renderer.Drawn(), direct);
}

TEST_F(TextBufferTest, CacheCountFollowsTheRunLength) {
    state->vertexCachesEnabled = true;
    state->maxVertexCountPerCache = 12;
    struct Case {
        std::uint32_t characters, minimum;
        std::vector<unsigned long> caches;
    };
    // Each character is 6 vertices. Three make 18, which is one full cache of 12 and one of 6. The
    // minimum itself is enough: 12 vertices get a cache with a minimum of 12 and none with 13.
    const Case cases[] = {
        {2, 12, {12}},          // n equal to the maximum: one cache
        {3, 12, {12, 6}},
        {4, 12, {12, 12}},
        {1, 12, {}},            // 6 vertices, below the minimum
        {2, 13, {}},
    };
    for (const Case& c : cases) {
        state->minVertexCountPerCache = c.minimum;
        // This restarts the cache numbers at 1 while cacheData keeps growing, which is acceptable
        // here because the test neither feeds nor draws.
        renderer.created.clear();
        renderer.deleted.clear();
        {
            vesk::Text text(state);
            vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, c.characters);
            EXPECT_EQ(renderer.created, c.caches) << c.characters;
            EXPECT_EQ(b->GetCacheCount(), c.caches.size());
            EXPECT_NE(b->GetVertexData(), nullptr);  // always allocated
        }
        // The text took its buffers and their caches with it.
        EXPECT_EQ(renderer.deleted.size(), c.caches.size());
        // Destroying the buffers takes their bytes off the player's total again.
        EXPECT_EQ(state->rendererCacheBytes, 0u);
    }
}

TEST_F(TextBufferTest, RefusedCacheLeavesTheRunToDirectDraws) {
    state->vertexCachesEnabled = true;
    // Low enough that the 12 vertices qualify for a cache, so it is the refusal that prevents one.
    state->minVertexCountPerCache = 6;
    renderer.refuseCaches = true;
    vesk::Text text(state);
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 2);
    EXPECT_EQ(b->GetCacheCount(), 0u);
    b->FeedCharacter('A', 0, 0);
    b->FeedCharacter('A', 20, 0);
    b->EndFeed(0, 0, false);
    text.Render(nullptr);
    ASSERT_EQ(renderer.draws.size(), 1u);
    // The buffer kept its vertex data and draws from it as if caches were switched off.
    EXPECT_EQ(renderer.draws[0].cache, 0u);
    EXPECT_EQ(renderer.draws[0].count, 12u);
    // A refused cache must not be counted in the player's total.
    EXPECT_EQ(state->rendererCacheBytes, 0u);
}

TEST_F(TextBufferTest, MoreCharactersThanAnnouncedAreDropped) {
    vesk::Text text(state);
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 2);
    // Five characters go into room for two. Storage was sized at creation, so the surplus has to
    // be turned away or it would write past the end.
    for (int i = 0; i < 5; ++i) b->FeedCharacter('A', i * 20, 0);
    b->EndFeed(0, 0, false);
    EXPECT_EQ(b->GetBuiltVertexCount(), 12u);
    text.Render(nullptr);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].count, 12u);
    // Vertex 6 starts the second quad. Its x of 20 shows that the first two characters were kept
    // and not later ones.
    EXPECT_EQ(renderer.draws[0].vertices[6].x, 20.0f);
}

TEST_F(TextBufferTest, RunPastThirtyTwoBitSizesMakesNothing) {
    state->vertexCachesEnabled = true;
    state->minVertexCountPerCache = 12;
    // 44,739,243 x 6 x 16 bytes is just over 2^32: in 32 bits it would wrap to 32.
    vesk::Text text(state);
    // The size has to be worked out in more than 32 bits or checked first. A wrapped 32 bytes
    // would be allocated without complaint and overrun by the first quad of 96.
    vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 44739243u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetVertexData(), nullptr);
    EXPECT_EQ(b->GetCacheCount(), 0u);
    EXPECT_TRUE(renderer.created.empty());
    // The buffer exists but has no vertex data, so feeding, ending and rendering must all cope
    // with that and draw nothing.
    b->FeedCharacter('A', 0, 0);
    b->EndFeed(0, 0, false);
    text.Render(nullptr);
    EXPECT_TRUE(renderer.draws.empty());
}

TEST_F(TextBufferTest, TextDrawsItsBuffersInCreationOrder) {
    vesk::Text text(state);
    vesk::TextBuffer* first = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 1);
    vesk::TextBuffer* second = text.CreateBuffer(&renderer, font.GetPtr(), 12, colour, 1);  // scale 3
    EXPECT_FLOAT_EQ(second->GetScale(), 3.0f);
    ASSERT_EQ(text.GetBufferCount(), 2u);
    EXPECT_EQ(text.GetBuffer(0), first);
    // Fed and ended in the opposite order, so that only the order of creation can explain the
    // order of the draws.
    second->FeedCharacter('A', 100, 0);
    first->FeedCharacter('A', 5, 0);
    second->EndFeed(0, 0, false);
    first->EndFeed(0, 0, false);
    text.Render(nullptr);
    ASSERT_EQ(renderer.draws.size(), 2u);
    // Vertex 1 is the top right corner: 5 + 20 at scale 1 for the first buffer, 100 + 3 x 20 at
    // scale 3 for the second.
    EXPECT_EQ(renderer.draws[0].vertices[1].x, 25.0f);
    EXPECT_EQ(renderer.draws[1].vertices[1].x, 160.0f);
}

TEST_F(TextBufferTest, EachGroupSetsColourAndTextureThroughTheCoreBeforeItsDraw) {
    // A core instance of the recording host shows the call-outs its render
    // state makes; the renderer notes its draws in the same log.
    swf::RecordingHost host;
    PC_Object* core = host.CreatePlayer();
    ASSERT_NE(core, nullptr);
    // Drops what creating the core logged, leaving the lines caused by the text.
    host.lines.clear();
    // Draws and call-outs go into one list, which is what lets the test check their order against
    // each other.
    renderer.log = &host.lines;
    colour.r = 10, colour.g = 20, colour.b = 30, colour.a = 40;
    {
        vesk::Text text(state);
        vesk::TextBuffer* b = text.CreateBuffer(&renderer, font.GetPtr(), 4, colour, 3);
        b->FeedCharacter('o', 0, 0);
        b->FeedCharacter('?', 0, 0);
        b->FeedCharacter('A', 0, 0);
        b->EndFeed(0, 0, false);
        text.Render(core);
    }
    // The host is local to this test and goes before the fixture's renderer, so the pointer into
    // its log must not stay.
    renderer.log = nullptr;
    // The core's state starts without a texture: the missing glyphs' group
    // needs no texture call.
    const std::vector<std::string> want = {
        "PC_SI_SetColor 10 20 30 40", "draw 6",
        "PC_SI_ApplyTexture * true false", "draw 6", "PC_SI_ApplyTexture * true false", "draw 6",
    };
    EXPECT_EQ(host.lines, want);
    // The text ended with the block above, so nothing drawing through this core is left when it is
    // destroyed.
    FI_DestroyPlayer(core);
}

}  // namespace
