// Font descriptor files by hand: the 45-byte known answer, every cut of it,
// the header and glyph rules as byte tables, and sorting against std::sort.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/ResourceDoubles.h"
#include "ui_middleware/ResourceManager.h"

namespace {

using Bytes = std::vector<unsigned char>;
using vesk::Player;

// version 4, size 32, page "a.png", glyph 65 on page 0, s0 t0 s1 t1 0 0 0.5 1,
// x 5, y 0, w 10, h 12.
const Bytes kKnownAnswer = {
    0x04, 0x20, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x2e, 0x70,
    0x6e, 0x67, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0x3f, 0x05, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x0c, 0x00,
};

// The status and parse result are copies from the end of Load. A font that goes on loading must be
// asked again through font.
struct Loaded {
    int status;
    int parse;
    VeskGear::RefCountedPtr<vesk::FontDescriptor> font;
};

// Member order matters. The engine takes the factory's address and so comes after it, and the
// player and manager need a running engine. Destruction runs the other way: manager, player,
// engine, factory.
class FontTest : public ::testing::Test {
protected:
    FontTest() : m_engine(&factory) {}
    // Puts the bytes where the factory's reader finds them, then lets the manager load the font.
    // The path is the same every time, so the tests let go of one font before they load the next.
    Loaded Load(const Bytes& file) {
        factory.reader.bytes.assign(file.begin(), file.end());
        auto font = vesk::ResourceLoader(&player, nullptr)
                        .GetSharedResource<vesk::FontDescriptor>("f.vfd", Player::kFontDescriptor);
        manager.AddResource(font.GetPtr(), nullptr);
        return {font->GetLoadStatus(), font->GetParseResult(), font};
    }

    vesk_test::CountingFactory factory;
    vesk_test::RunningEngine m_engine;
    Player player;
    vesk::ResourceManager manager{&player};
};

// A glyph record, little-endian.
void Glyph(Bytes& out, unsigned code, unsigned page, int x = 0, int y = 0, int w = 1, int h = 1) {
    // Low byte first, whatever the machine's own byte order.
    auto u16 = [&](unsigned v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    u16(code);
    out.push_back(std::uint8_t(page));
    // Sixteen zero bytes stand for the four texture coordinates. With 2 bytes of code, 1 of page
    // and 8 of placement, a record takes 27 bytes.
    for (int i = 0; i < 16; ++i) out.push_back(0);
    // The mask keeps the low 16 bits of a negative number, so -1 is written as 0xFFFF.
    u16(unsigned(x) & 0xFFFF);
    u16(unsigned(y) & 0xFFFF);
    u16(unsigned(w) & 0xFFFF);
    u16(unsigned(h) & 0xFFFF);
}

// Header of version v with p pages named "p", g glyphs, no skip, no tag.
Bytes Header(unsigned v, unsigned pages, unsigned glyphs) {
    // Six bytes are common to all versions. Version 2 adds a 2-byte skip length and version 3 a
    // 4-byte tag length, so a version 4 header takes 12 bytes before its page names.
    Bytes out = {std::uint8_t(v), 16, 0, std::uint8_t(pages), std::uint8_t(glyphs), std::uint8_t(glyphs >> 8)};
    if (v >= 2) out.insert(out.end(), {0, 0});
    if (v >= 3) out.insert(out.end(), {0, 0, 0, 0});
    for (unsigned i = 0; i < pages; ++i) out.insert(out.end(), {'p', 0});
    return out;
}

TEST_F(FontTest, KnownAnswerReadsBack) {
    Loaded l = Load(kKnownAnswer);
    ASSERT_EQ(l.status, 2);
    const vesk::FontDescriptor& f = *l.font.GetPtr();
    EXPECT_EQ(f.GetVersion(), 4);
    EXPECT_EQ(f.GetFontSize(), 32);
    EXPECT_EQ(f.GetTextureCount(), 1);
    EXPECT_EQ(f.GetGlyphCount(), 1);
    EXPECT_EQ(f.GetFontTag(), nullptr);
    EXPECT_EQ(f.GetFontTagSize(), 0u);
    const vesk::GlyphDescriptor* g = f.GetGlyph(65);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->page, 0);
    EXPECT_EQ(g->s0, 0.0f);
    EXPECT_EQ(g->t0, 0.0f);
    EXPECT_EQ(g->s1, 0.5f);
    EXPECT_EQ(g->t1, 1.0f);
    // The file holds x 5 and y 0, and both come back 2 lower, so these are adjusted values and not
    // the raw fields. Width and height come back as stored.
    EXPECT_EQ(g->x, 3);
    EXPECT_EQ(g->y, -2);
    EXPECT_EQ(g->width, 10);
    EXPECT_EQ(g->height, 12);
    EXPECT_EQ(f.GetGlyph(66), nullptr);
    EXPECT_EQ(f.GetTexture(0), factory.textures.at(0));
    EXPECT_EQ(factory.textures[0]->path, "a.png");
}

TEST_F(FontTest, EveryCutOfTheKnownAnswerFails) {
    // Starts at one byte, so an empty file isn't among the cuts. The last one, 44 bytes, lacks
    // only the final byte of the height.
    for (std::size_t n = 1; n < kKnownAnswer.size(); ++n) {
        Loaded l = Load(Bytes(kKnownAnswer.begin(), kKnownAnswer.begin() + long(n)));
        EXPECT_EQ(l.status, 3) << n << " bytes";
        EXPECT_EQ(l.parse, -24) << n << " bytes";
    }
}

// A file with the outcome expected. Status 2 is a loaded font and 3 a failed one; the parse result
// is 0 for a good file, -25 for a version out of range and -24 for other bad content.
struct FileCase {
    const char* name;
    Bytes file;
    int status;
    int parse;
};

// The header is taken by value, so each case adds glyphs to a copy of its own.
Bytes With(Bytes head, std::initializer_list<std::pair<unsigned, unsigned>> glyphs) {
    for (auto [code, page] : glyphs) Glyph(head, code, page);
    return head;
}

TEST_F(FontTest, HeaderAndGlyphRules) {
    // Six bytes are a full version 1 header but are refused; the same header with two more bytes
    // loads.
    Bytes padded = Header(1, 0, 0);
    padded.insert(padded.end(), {0, 0});
    Bytes skipped = {2, 16, 0, 0, 0, 0, 3, 0, 0xFF, 0xFE, 0xFD};
    Bytes tagged = {3, 16, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xAB, 0xCD};
    // The tag length reads as 0x7FFFFFFF with two bytes left. Adding it to the 12-byte offset
    // would overflow a signed 32-bit number, so a careless bounds check could let it through.
    Bytes longTag = {3, 16, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xAB, 0xCD};
    Bytes noTerminator = {1, 16, 0, 1, 0, 0, 'a', 'b'};
    Bytes negativeWidth = Header(1, 1, 1);
    Glyph(negativeWidth, 65, 0, 0, 0, -1, 1);
    Bytes negativeHeight = Header(1, 1, 1);
    Glyph(negativeHeight, 65, 0, 0, 0, 1, -1);
    // From version 4 on the codes must not go down, though equal neighbours are allowed; a version
    // 3 file may come in any order and is sorted. Pages count from 0, so an index equal to the
    // page count is already out of range.
    const FileCase cases[] = {
        {"6-byte version 1", Header(1, 0, 0), 3, -24},
        {"padded to 8", padded, 2, 0},
        {"version 0", {0, 0, 0, 0, 0, 0, 0, 0}, 3, -25},
        {"version 6", {6, 0, 0, 0, 0, 0, 0, 0}, 3, -25},
        {"version 2 skip ignored", skipped, 2, 0},
        {"version 3 empty tag", With(Header(3, 1, 1), {{65, 0}}), 2, 0},
        {"version 3 tag", tagged, 2, 0},
        {"tag longer than the file", longTag, 3, -24},
        {"name without terminator", noTerminator, 3, -24},
        {"version 4 codes 65 65 66", With(Header(4, 1, 3), {{65, 0}, {65, 0}, {66, 0}}), 2, 0},
        {"version 4 codes 66 65", With(Header(4, 1, 2), {{66, 0}, {65, 0}}), 3, -24},
        {"version 5 codes 66 65", With(Header(5, 1, 2), {{66, 0}, {65, 0}}), 3, -24},
        {"version 3 codes 66 65", With(Header(3, 1, 2), {{66, 0}, {65, 0}}), 2, 0},
        {"page index equal to the count", With(Header(4, 1, 1), {{65, 1}}), 3, -24},
        {"negative width", negativeWidth, 3, -24},
        {"negative height", negativeHeight, 3, -24},
    };
    for (const FileCase& c : cases) {
        Loaded l = Load(c.file);
        EXPECT_EQ(l.status, c.status) << c.name;
        EXPECT_EQ(l.parse, c.parse) << c.name;
        // A failed font must look empty, even if part of the file had been read before the fault
        // was found.
        if (c.status == 3) {
            EXPECT_EQ(l.font->GetGlyphCount(), 0) << c.name;
            EXPECT_EQ(l.font->GetFontTag(), nullptr) << c.name;
        }
    }
    {
        // The inner scope lets this font go before the next Load asks for the same path.
        Loaded tag = Load(tagged);
        ASSERT_EQ(tag.font->GetFontTagSize(), 2u);
        EXPECT_EQ(tag.font->GetFontTag()[1], 0xCD);
    }
    Loaded v3 = Load(With(Header(3, 1, 2), {{66, 0}, {65, 0}}));
    // The file lists 66 before 65, so finding 65 at the front proves the sort.
    EXPECT_EQ(v3.font->GetGlyphAt(0).code, 65);
    EXPECT_NE(v3.font->GetGlyph(65), nullptr);
}

// A glyph count beyond the records the file holds is refused before the
// table is made: 65535 glyphs would take 1.8 MB for a 41-byte file.
TEST_F(FontTest, AGlyphCountBeyondTheFileTakesNoMemory) {
    Loaded l = Load(With(Header(4, 1, 0xFFFF), {{65, 0}}));
    EXPECT_EQ(l.status, 3);
    EXPECT_EQ(l.parse, -24);
    // The bound is 65535 times 28, or 1834980 bytes, and it is held against the largest single
    // block asked for.
    EXPECT_LT(vesk_test::CountingHooks::Largest(), 0xFFFFu * 28u);
}

TEST_F(FontTest, UnsortedTablesSortLikeStdSort) {
    // A fixed seed gives the same tables on each run.
    std::mt19937 random(2026);
    for (unsigned count : {1u, 2u, 17u, 100u, 2000u}) {
        Bytes file = Header(3, 1, count);
        std::vector<unsigned> codes;
        // Codes stay below 600, which makes 600 a certain miss in the last check. A table of 2000
        // must also contain repeats.
        for (unsigned i = 0; i < count; ++i) codes.push_back(random() % 600);
        for (unsigned code : codes) Glyph(file, code, 0);
        Loaded l = Load(file);
        ASSERT_EQ(l.status, 2) << count;
        std::sort(codes.begin(), codes.end());
        for (unsigned i = 0; i < count; ++i) ASSERT_EQ(l.font->GetGlyphAt(i).code, codes[i]) << count << " at " << i;
        for (unsigned code : codes) ASSERT_NE(l.font->GetGlyph(std::uint16_t(code)), nullptr);
        EXPECT_EQ(l.font->GetGlyph(600), nullptr);
    }
}

// With equal codes the lookup gives the glyph a plain halving search meets
// first; the glyphs differ in width so the one returned shows.
TEST_F(FontTest, EqualCodesGiveTheGlyphTheHalvingSearchMeetsFirst) {
    auto halving = [](const vesk::FontDescriptor& f, unsigned code) -> const vesk::GlyphDescriptor* {
        // Signed numbers, because high becomes -1 when the search goes below index 0 or the table
        // is empty.
        long low = 0, high = long(f.GetGlyphCount()) - 1;
        while (low <= high) {
            const long mid = low + (high - low) / 2;
            const vesk::GlyphDescriptor& g = f.GetGlyphAt(std::size_t(mid));
            if (g.code < code) low = mid + 1;
            else if (g.code > code) high = mid - 1;
            else return &g;
        }
        return nullptr;
    };
    std::vector<unsigned> many;
    std::mt19937 random(11);
    for (int i = 0; i < 700; ++i) many.push_back(random() % 300);
    std::sort(many.begin(), many.end());
    // The shapes put runs of equal codes at the start, middle and end. In {65, 65} the first
    // middle is index 0, but in {65, 65, 65} it is index 1, so always giving the first of a run
    // would be wrong.
    const std::vector<std::vector<unsigned>> tables = {
        many,
        {65, 65},
        {65, 65, 65},
        {1, 65, 65, 65, 65, 65, 65, 65, 900},
        {65, 65, 65, 65, 65, 65, 65, 66},
        {1, 2, 3, 4, 5, 6, 7, 65, 65},
        {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9},
    };
    for (const std::vector<unsigned>& codes : tables) {
        Bytes file = Header(4, 1, unsigned(codes.size()));
        for (std::size_t i = 0; i < codes.size(); ++i) Glyph(file, codes[i], 0, 0, 0, int(i) + 1);
        Loaded l = Load(file);
        ASSERT_EQ(l.status, 2);
        // Goes one past 900, the highest code in the tables, so hits, gaps and both outer sides
        // are covered.
        for (unsigned code = 0; code <= 901; ++code) {
            // Pointers are compared, so the very same record must come back and not just one with
            // an equal code.
            ASSERT_EQ(l.font->GetGlyph(std::uint16_t(code)), halving(*l.font.GetPtr(), code))
                << "code " << code << " in a table of " << codes.size();
        }
    }
}

TEST_F(FontTest, WaitsForBackgroundPagesAndCompletesTwice) {
    factory.texture.loadResult = 7;
    // The textures don't finish by themselves; each stays pending until the test calls Complete on
    // it.
    factory.texture.pollsUntilDone = -1;
    Bytes file = Header(1, 2, 0);
    // A version 1 header takes 6 bytes, so byte 6 is the first page's name. Without the change
    // both pages would be called "p".
    file[6] = 'q';  // two different pages: "q" and "p"
    Loaded l = Load(file);
    EXPECT_EQ(l.status, 1);
    ASSERT_EQ(factory.textures.size(), 2u);
    // The pages start loading in no fixed order: each is found by its name
    // once both have started.
    manager.Tick();
    EXPECT_EQ(l.font->GetLoadStatus(), 1);
    auto page = [&](const char* path) {
        for (auto* texture : factory.textures) {
            if (texture->path == path) return texture;
        }
        ADD_FAILURE() << "no page " << path;
        // Gives some texture back after noting the failure. If either name is missing, the check
        // that the two differ can then stop the test.
        return factory.textures[0];
    };
    auto* first = page("q");
    auto* second = page("p");
    ASSERT_NE(first, second);
    first->Complete();
    manager.Tick();
    // One finished page isn't enough: the font stays at status 1 until the second is done as well.
    EXPECT_EQ(l.font->GetLoadStatus(), 1);
    second->Complete();
    manager.Tick();
    EXPECT_EQ(l.font->GetLoadStatus(), 2);
    // The textures are numbered in the order of the names in the file, whichever page started or
    // finished first.
    EXPECT_EQ(l.font->GetTexture(0), first);
    EXPECT_EQ(l.font->GetTexture(1), second);
}

TEST_F(FontTest, AFailedPageFailsTheFont) {
    // The descriptor itself is the known good file, so the failure comes from its page alone, and
    // the font then reports no textures.
    factory.texture.loadResult = -5;
    Loaded l = Load(kKnownAnswer);
    EXPECT_EQ(l.status, 3);
    EXPECT_EQ(l.font->GetTextureCount(), 0);
}

}  // namespace
