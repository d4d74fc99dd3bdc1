// Kompa0 and Kompa1: round trips through our encoders, the decoders' pinned
// behaviour, and damaged streams that must fail without touching memory
// outside the block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MarrowTestSupport.h"
#include "animation_format/MarrowCompressor.h"
#include "animation_format/MarrowKompa0.h"
#include "animation_format/MarrowKompa1.h"
#include "animation_format/MarrowKompaParser.h"

namespace {

using namespace marrow;
using marrow_test::log_recorder;

struct codec {
    const char* Name;
    bool (*Section)(bool, const u8*, s32, s32, s32, std::vector<u8>*);
    bool (*Chunk)(bool, const u8*, s32, std::vector<u8>*);
    bool (*DecodeSection)(bool, s32, const void*, s32, s32, s32, void*);
    bool (*DecodeChunk)(bool, s32, const void*, s32, void*);
};

const codec Codecs[] = {
    {"Kompa0", Kompa0Compress, Kompa0CompressChunk, Kompa0Decompress, Kompa0Decompress},
    {"Kompa1", Kompa1Compress, Kompa1CompressChunk, Kompa1Decompress, Kompa1Decompress},
};

struct kompa_sample {
    std::string Name;
    std::vector<u8> Bytes;
    s32 Stop16;
    s32 Stop8;
};

std::vector<u8> Text(std::size_t Size) {
    const std::string words[] = {"the ", "trainer ", "counts ", "each ", "squat ", "and ", "lunge; ", "breathe\n"};
    std::mt19937 rng(7);
    std::string text;
    while (text.size() < Size) {
        text += words[rng() % 8];
    }
    return std::vector<u8>(text.begin(), text.begin() + std::ptrdiff_t(Size));
}

// Animation-like data: slowly changing floats, then 16-bit indices, then names.
std::vector<u8> AnimationLike(std::size_t Size, s32* Stop16, s32* Stop8) {
    std::vector<u8> bytes;
    std::mt19937 rng(3);
    const std::size_t floats = Size / 2 / 4;
    for (std::size_t i = 0; i < floats; ++i) {
        f32 value = std::sin(f32(i) * 0.01f) * 100.0f + f32(rng() % 4) * 0.125f;
        u8 raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    *Stop16 = s32(bytes.size());
    while (bytes.size() < Size * 3 / 4) {
        u16 index = u16(bytes.size() / 6 + rng() % 3);
        bytes.push_back(u8(index));
        bytes.push_back(u8(index >> 8));
    }
    *Stop8 = s32(bytes.size());
    std::vector<u8> text = Text(Size - bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The expanded bytes of the first section of a written sample, with its regions.
kompa_sample WrittenSection() {
    std::vector<u8> file = marrow_test::WriteSample("sample", marrow_test::Options(64, false));
    using namespace marrow_test;
    u32 offset = GetWord(file, SectionFieldAt(0, DataOffsetField), false);
    u32 size = GetWord(file, SectionFieldAt(0, ExpandedSizeField), false);
    kompa_sample s{"written section", std::vector<u8>(file.begin() + offset, file.begin() + offset + size),
             s32(GetWord(file, SectionFieldAt(0, Start16BitField), false)),
             s32(GetWord(file, SectionFieldAt(0, Start8BitField), false))};
    return s;
}

std::vector<kompa_sample> Corpus() {
    std::vector<kompa_sample> corpus;
    corpus.push_back({"empty", {}, 0, 0});
    corpus.push_back({"one byte", {0x5A}, 0, 0});
    corpus.push_back({"zeros", std::vector<u8>(65536, 0), 16384, 32768});
    std::mt19937 rng(11);
    std::vector<u8> random(40000);
    for (u8& b : random) {
        b = u8(rng());
    }
    corpus.push_back({"random", random, 12000, 30000});
    corpus.push_back({"text", Text(70001), 0, 35000});
    s32 stop16 = 0;
    s32 stop8 = 0;
    std::vector<u8> animation = AnimationLike(300000, &stop16, &stop8);
    corpus.push_back({"animation", animation, stop16, stop8});
    kompa_sample written = WrittenSection();
    corpus.push_back(written);
    // The same bytes with an empty 16-bit region.
    corpus.push_back({"written, empty 16-bit region", written.Bytes, written.Stop8, written.Stop8});
    corpus.push_back({"odd length", Text(12345), 4097, 4097});
    // Long enough that every model rescales, with rare values that lose their
    // slot and come back through the escape.
    std::vector<u8> skewed(200000);
    for (std::size_t i = 0; i < skewed.size(); ++i) {
        skewed[i] = rng() % 64 == 0 ? u8(rng()) : u8("abcab"[rng() % 5]);
    }
    corpus.push_back({"skewed", skewed, 50000, 120000});
    return corpus;
}

TEST(MarrowKompaTest, EncodedSectionsAndChunksDecodeToTheInput) {
    for (const codec& c : Codecs) {
        for (const kompa_sample& s : Corpus()) {
            for (bool reversed : {false, true}) {
                SCOPED_TRACE(std::string(c.Name) + " " + s.Name + (reversed ? " reversed" : ""));
                const s32 size = s32(s.Bytes.size());
                std::vector<u8> stored;
                ASSERT_TRUE(c.Section(reversed, s.Bytes.data(), size, s.Stop16, s.Stop8, &stored));
                std::vector<u8> out(s.Bytes.size() + 1, 0xEE);
                ASSERT_TRUE(c.DecodeSection(reversed, s32(stored.size()), stored.data(), s.Stop16, s.Stop8, size,
                                            out.data()));
                EXPECT_TRUE(std::equal(s.Bytes.begin(), s.Bytes.end(), out.begin()));
                EXPECT_EQ(out.back(), 0xEE);
                ASSERT_TRUE(c.Chunk(reversed, s.Bytes.data(), size, &stored));
                std::fill(out.begin(), out.end(), 0xEE);
                ASSERT_TRUE(c.DecodeChunk(reversed, s32(stored.size()), stored.data(), size, out.data()));
                EXPECT_TRUE(std::equal(s.Bytes.begin(), s.Bytes.end(), out.begin()));
                EXPECT_EQ(out.back(), 0xEE);
            }
        }
    }
}

TEST(MarrowKompaTest, DispatcherDecodesBothFormatsThroughTheSectionRecordsValues) {
    kompa_sample s = WrittenSection();
    for (u32 compression : {u32(Kompa0Compression), u32(Kompa1Compression)}) {
        const codec& c = Codecs[compression - 1];
        std::vector<u8> stored;
        ASSERT_TRUE(c.Section(true, s.Bytes.data(), s32(s.Bytes.size()), s.Stop16, s.Stop8, &stored));
        stored.resize(stored.size() + u32(GetCompressedBytesPaddingSize(s32(compression))));
        std::vector<u8> out(s.Bytes.size());
        EXPECT_TRUE(DecompressData(s32(compression), true, s32(stored.size()), stored.data(), s.Stop16, s.Stop8,
                                   s32(out.size()), out.data()));
        EXPECT_EQ(out, s.Bytes);
    }
}

// One chunk through the dispatcher: each compression value reaches its own
// decoder (a chunk of the other format does not decode to the input).
TEST(MarrowKompaTest, ChunkDispatcherDecodesEachCompressionAndRefusesOthers) {
    const std::vector<u8> bytes = Text(5000);
    const s32 size = s32(bytes.size());
    for (s32 compression : {s32(NoCompression), s32(Kompa0Compression), s32(Kompa1Compression)}) {
        SCOPED_TRACE(compression);
        std::vector<u8> stored = bytes;
        if (compression != NoCompression) {
            ASSERT_TRUE(Codecs[compression - 1].Chunk(true, bytes.data(), size, &stored));
        }
        stored.resize(stored.size() + std::size_t(GetCompressedBytesPaddingSize(compression)));
        std::vector<u8> out(bytes.size(), 0xEE);
        EXPECT_TRUE(DecompressDataChunk(compression, true, s32(stored.size()), stored.data(), size, out.data()));
        EXPECT_EQ(out, bytes);
        if (compression != NoCompression) {
            log_recorder log;
            std::vector<u8> other(bytes.size(), 0xEE);
            const s32 swapped = compression == Kompa0Compression ? Kompa1Compression : Kompa0Compression;
            DecompressDataChunk(swapped, true, s32(stored.size()), stored.data(), size, other.data());
            EXPECT_NE(other, bytes);
        }
    }
    log_recorder log;
    std::vector<u8> stored = bytes;
    std::vector<u8> out(bytes.size(), 0xEE);
    EXPECT_FALSE(DecompressDataChunk(3, false, size, stored.data(), size, out.data()));
    EXPECT_TRUE(log.Has("Unrecognized compression type 3")) << log.All();
    EXPECT_EQ(out, std::vector<u8>(bytes.size(), 0xEE));
}

// A decoder's working memory refused: the decode fails and says how much it
// asked for; the next decode, with memory, succeeds.
TEST(MarrowKompaTest, WorkingMemoryThatCannotBeAllocatedFailsTheDecode) {
    const std::vector<u8> bytes = Text(1000);
    for (s32 compression : {s32(Kompa0Compression), s32(Kompa1Compression)}) {
        const codec& c = Codecs[compression - 1];
        SCOPED_TRACE(c.Name);
        const std::size_t working = compression == Kompa0Compression ? Kompa0WorkingMemorySize()
                                                                     : Kompa1WorkingMemorySize();
        std::vector<u8> stored;
        ASSERT_TRUE(c.Chunk(false, bytes.data(), s32(bytes.size()), &stored));
        stored.resize(stored.size() + std::size_t(GetCompressedBytesPaddingSize(compression)));
        std::vector<u8> out(bytes.size());
        log_recorder log;
        {
            marrow_test::refused_allocation_size refused(working);
            EXPECT_FALSE(DecompressDataChunk(compression, false, s32(stored.size()), stored.data(),
                                             s32(bytes.size()), out.data()));
        }
        EXPECT_TRUE(log.Has(std::string(c.Name) + "Decompress unable to alloc " + std::to_string(working) + " bytes"))
            << log.All();
        EXPECT_TRUE(DecompressDataChunk(compression, false, s32(stored.size()), stored.data(), s32(bytes.size()),
                                        out.data()));
        EXPECT_EQ(out, bytes);
    }
}

TEST(MarrowKompaTest, LengthSymbolsMapToTheirLengths) {
    const std::pair<u32, u32> cases[] = {{1, 2}, {2, 3}, {59, 60}, {60, 61}, {61, 128}, {62, 192}, {63, 256},
                                         {64, 512}, {0, 0}, {65, 0}};
    for (auto [symbol, length] : cases) {
        EXPECT_EQ(KompaMatchLength(symbol), length) << symbol;
    }
}

TEST(MarrowKompaTest, ARunBecomesADistanceOneMatchThatRepeatsThePreviousByte) {
    std::vector<u8> bytes = {'x', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
    std::vector<kompa_token> tokens;
    ParseKompaChunk(bytes.data(), 0, u32(bytes.size()), 100, &tokens);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[2].Distance, 1u);
    EXPECT_EQ(KompaMatchLength(tokens[2].LengthSymbol), 10u);
    for (const codec& c : Codecs) {
        std::vector<u8> stored;
        ASSERT_TRUE(c.Chunk(false, bytes.data(), s32(bytes.size()), &stored));
        std::vector<u8> out(bytes.size());
        ASSERT_TRUE(c.DecodeChunk(false, s32(stored.size()), stored.data(), s32(out.size()), out.data()));
        EXPECT_EQ(out, bytes) << c.Name;
    }
}

TEST(MarrowKompaTest, OffsetLimitGivesTheKompa1OffsetAlphabets) {
    struct row {
        u32 OffsetLimit, Low, Middle, HighParts;
    };
    const row rows[] = {{0, 1, 1, 1}, {2, 3, 1, 1}, {3, 4, 1, 1}, {4, 4, 2, 1}, {1023, 4, 256, 1},
                        {1024, 4, 256, 2}, {0x3FFFF, 4, 256, 256}};
    for (const row& r : rows) {
        kompa1_offset_alphabets a = GetKompa1MaxOffsets(r.OffsetLimit);
        EXPECT_EQ(a.Low, r.Low) << r.OffsetLimit;
        EXPECT_EQ(a.Middle, r.Middle) << r.OffsetLimit;
        EXPECT_EQ(a.HighParts, r.HighParts) << r.OffsetLimit;
    }
}

TEST(MarrowKompaTest, LongDistancesUseSeveralHighParts) {
    // A block repeated 5000 bytes later: Kompa1 needs high part 4, Kompa0 a
    // high part above 1000.
    std::vector<u8> bytes = Text(5000);
    std::vector<u8> again(bytes.begin(), bytes.begin() + 700);
    bytes.insert(bytes.end(), again.begin(), again.end());
    for (const codec& c : Codecs) {
        std::vector<u8> stored;
        ASSERT_TRUE(c.Chunk(false, bytes.data(), s32(bytes.size()), &stored));
        std::vector<u8> out(bytes.size());
        ASSERT_TRUE(c.DecodeChunk(false, s32(stored.size()), stored.data(), s32(out.size()), out.data()));
        EXPECT_EQ(out, bytes) << c.Name;
    }
}

// An all-zero Kompa0 stream pins the fresh models: the escape holds the whole
// total, so the first length and the first literal are new values read as 0;
// with a limit of 1 the escape then disappears and every later symbol costs
// nothing, so a 16-byte stream yields any number of zero bytes.
TEST(MarrowKompaTest, FreshKompa0ModelsEscapeFirstAndDropTheEscapeAtTheirLimit) {
    std::vector<u8> stored(12 + 16, 0);
    const u32 header[3] = {256 | (16u << 9), 1 | (1u << 9), 0x01010101};
    std::memcpy(stored.data(), header, sizeof header);
    std::vector<u8> out(100000, 0xAB);
    ASSERT_TRUE(Kompa0Decompress(false, s32(stored.size()), stored.data(), s32(out.size()), out.data()));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), std::ptrdiff_t(out.size()));
    // A literal limit of 0 leaves the first literal's escape without a slot
    // for its value: a damaged stream, not a write past the model.
    const u32 none[3] = {256 | (16u << 9), 0 | (1u << 9), 0x01010101};
    std::memcpy(stored.data(), none, sizeof none);
    log_recorder log;
    EXPECT_FALSE(Kompa0Decompress(false, s32(stored.size()), stored.data(), 10, out.data()));
    EXPECT_TRUE(log.HasPart("Kompa0"));
}

// An all-zero Kompa1 stream pins the fresh models: the first decode of each
// is the escape over the whole range, read as a new value without a two-way
// decision (nothing was seen since the last rebuild). Until the first rebuild
// the escape keeps its old interval, so the zero stream then asks for one
// more new value than a limit of 1 allows.
TEST(MarrowKompaTest, FreshKompa1ModelsEscapeFirstUntilTheirFirstRebuild) {
    auto stream = [](u32 Limit) {
        std::vector<u8> stored(12 + 16, 0);
        const u32 header[3] = {256, Limit, Limit * 0x01010101u};
        std::memcpy(stored.data(), header, sizeof header);
        return stored;
    };
    std::vector<u8> out(4, 0xAB);
    std::vector<u8> one = stream(1);
    EXPECT_TRUE(Kompa1Decompress(false, s32(one.size()), one.data(), 1, out.data()));
    EXPECT_EQ(out[0], 0);
    log_recorder log;
    EXPECT_FALSE(Kompa1Decompress(false, s32(one.size()), one.data(), 2, out.data()));
    EXPECT_TRUE(log.HasPart("Kompa1"));
    // With limits of 2 the second step's escape (the decision read as 0) is
    // the second new value; the literal at position 1 uses a fresh model.
    std::vector<u8> two = stream(2);
    out.assign(4, 0xAB);
    EXPECT_TRUE(Kompa1Decompress(false, s32(two.size()), two.data(), 2, out.data()));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_FALSE(Kompa1Decompress(false, s32(two.size()), two.data(), 3, out.data()));
}

// Bucket layout of a Kompa0 model of m slots, worked out by hand: k =
// min(ceil(m / w), 16) buckets, cost m - w (k - 1) raised to w, the first
// smallest cost wins. Slots from 15 w on share bucket 15, so shifts whose
// ceil(m / w) exceeds 16 still compete (m = 17, 33-34, 65-68, 129-136, 257).
TEST(MarrowKompaTest, Kompa0BucketLayoutCapsTheBucketCount) {
    const std::pair<u32, u32> cases[] = {
        {1, 15}, {5, 15},                      // too few slots for buckets
        {6, 0},  {16, 0}, {17, 0},             // 17: k = 16, cost 2 at w = 1 (w = 2 only ties)
        {20, 1}, {32, 1}, {33, 1}, {34, 1},    // 33: cost 3 at w = 2 beats 4 at w = 4
        {35, 2}, {65, 2}, {66, 2}, {68, 2},    // 68: cost 8 at w = 4 ties with w = 8
        {69, 3}, {129, 3}, {136, 3}, {137, 4},
        {257, 4},                              // the literal model: bucket 15 from slot 240
    };
    for (auto [slots, shift] : cases) {
        EXPECT_EQ(Kompa0BucketShift(slots), shift) << slots << " slots";
    }
}

// Kompa1 models rescale once a rebuild point reaches R x 32 (at least 256,
// at most 15160); rebuild intervals double from 4 up to 128 for R x 2 below
// 128, else up to R x 2 or RescaleAt / 2 - 32, whichever is smaller.
TEST(MarrowKompaTest, Kompa1ModelScheduleFollowsR) {
    struct row {
        s32 R;
        u32 RescaleAt, MaxInterval;
    };
    const row rows[] = {{0, 256, 128},    {3, 256, 128},     {63, 2016, 128},   {64, 2048, 128},
                        {100, 3200, 200}, {255, 8160, 510},  {473, 15136, 946}, {474, 15160, 948},
                        {1000, 15160, 2000}, {5000, 15160, 7548}};
    for (const row& r : rows) {
        kompa1_model_schedule schedule = GetKompa1ModelSchedule(r.R);
        EXPECT_EQ(schedule.RescaleAt, r.RescaleAt) << r.R;
        EXPECT_EQ(schedule.MaxInterval, r.MaxInterval) << r.R;
    }
}

// Short streams long enough to force rescales, as literals. Kompa0: header
// (literal range 256, offset limit 1; literal limit 1, one high part; length
// limits 2, 0, 0, 1), then the words 0x08054000 and 0: Code starts at 86024,
// so the first length is the escape and a new symbol 0 (a literal, new value
// 0), the second decode of length model 0 lands in the escape again and
// reads 64 (a 512-byte match at distance 1), and from then on model 64 holds
// one symbol at no cost: 16400 matches rescale it at a total of 16384.
// Kompa1 (our encoder's stream for the same kind of run): the length model
// rebuilds at totals 8, 16, 32, 64, 128, 256 and every 128 after, and
// rescales once a rebuild point reaches 64 x 32 = 2048; a wrong interval or
// limit moves the cumulative table and the bytes no longer decode to zeros.
TEST(MarrowKompaTest, ShortStreamsThatRescaleDecodeToKnownAnswers) {
    const u8 kompa0[] = {0x00, 0x03, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00,
                         0x00, 0x02, 0x00, 0x40, 0x05, 0x08, 0x00, 0x00, 0x00, 0x00};
    const u8 kompa1[] = {0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02,
                         0x00, 0x01, 0xF4, 0x3E, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x54, 0x11, 0x91, 0xA0};
    struct row {
        const codec& Codec;
        const u8* Stream;
        std::size_t Size;
        std::size_t Expanded;
    };
    const row rows[] = {{Codecs[0], kompa0, sizeof kompa0, std::size_t(16400) * 512 + 1},
                        {Codecs[1], kompa1, sizeof kompa1, std::size_t(2100) * 512 + 1}};
    for (const row& r : rows) {
        std::vector<u8> stored(r.Stream, r.Stream + r.Size);
        std::vector<u8> out(r.Expanded + 1, 0xEE);
        ASSERT_TRUE(r.Codec.DecodeChunk(false, s32(stored.size()), stored.data(), s32(r.Expanded), out.data()))
            << r.Codec.Name;
        EXPECT_EQ(std::count(out.begin(), out.end() - 1, 0), std::ptrdiff_t(r.Expanded)) << r.Codec.Name;
        EXPECT_EQ(out.back(), 0xEE);
        // Our encoders write the same bytes for the same run.
        std::vector<u8> zeros(r.Expanded, 0);
        std::vector<u8> encoded;
        ASSERT_TRUE(r.Codec.Chunk(false, zeros.data(), s32(zeros.size()), &encoded));
        EXPECT_EQ(encoded, stored) << r.Codec.Name;
    }
}

// Hand-derived streams whose rescale decides later symbols (derivations below).
//
// Kompa0, one chunk of literals. Header: literal range 256, offset limit 1;
// literal limit 2, one high part; length limits 1, 0, 0, 0. Length model 0
// (limit 1): escape [0,3)/3 and the new value 0 as [0,1)/65; then its escape
// count is gone and every later 0 costs nothing. Literal model (3 slots, no
// buckets), counts {escape, slot 1, slot 2}:
//   'B'  escape [0,3)/3, new value [0x42,0x43)/256       -> {4, B2}, total 6
//   'A'  escape [0,4)/6, new value [0x41,0x42)/256       -> {0, B2, A2} (limit), total 4
//   16380 x 'A'  slot 2 [2,T)/T for T = 4..16383         -> {0, B2, A16382}, total 16384
//   rescale (total >= 16384): halved {0, B1, A8191}; the most frequent slot
//   moves to slot 1 (no buckets: l = 1): {0, A8191, B1}, total 8192
//   'B'  slot 2 [8191,8192)/8192;  'A'  slot 1 [0,8191)/8193
// Without the rescale the last 'B' reads as 'A' (the top of [2,16384)); an
// earlier rescale puts 'A' at the bottom while the run is coded at the top.
// The code value is the shortest in the final interval: 62 bits.
//
// Kompa1, one chunk of literals. Header: literal range 101, offset limit 0;
// literal limit 2, one high part; length limits 1, 0, 0, 0. Each of the four
// literal models (output position mod 4) sees A, B, 3250 x A, B, A, so the
// output is AAAA BBBB, 13000 x A, BBBB AAAA. Literal model, R = 100:
// RescaleAt 3200, MaxInterval min(200, 3200 / 2 - 32) = 200. Counts {escape,
// slot 1, slot 2}; the table is rebuilt once Total reaches UpdateAt:
//   A  escape (whole range, nothing seen yet), new value /101 -> {5, A2}, Total 7
//   B  escape (no rebuild yet), decision 0, new /101, limit   -> {0, A2, B2}, Total 4
//   A, A  escape again (table still old), decision 1, index 0/2 -> {2, A6, B2}, Total 10
//   rebuilds at Total 10, 18, 34, 66, 130, 258 (intervals 8, 16, 32, 64, 128;
//   256 > 200), then every 200: 458, ..., 3258
//   the rebuild at 3258 (UpdateAt 3258 >= 3200) rescales first: {1, A1627, B1},
//   and the most frequent moves to the last slot: {1, B1, A1627}, Total 1629;
//   table 0x8000, +80 x 1 >> 3 = 0x800A, +10 = 0x8014, 0xC000
//   B  slot 1 [0x0A,0x14)/0x4000;  A  slot 2
// Length model 0 (R = 64, limit 1): rescales at rebuilds from 2048 on, which
// shrinks its escape slice 2 -> 1 -> 0. A later rescale or another interval
// moves the table under the run and the last B's no longer decode.
//
// Our encoders turn such runs into matches, so they never write these two
// streams; the known answers above pin what they do write.
TEST(MarrowKompaTest, HandDerivedStreamsRescaleAndChangeLaterSymbols) {
    const u8 kompa0[] = {0x00, 0x03, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                         0x80, 0x20, 0xB9, 0x91, 0xCA, 0xFF, 0xFF, 0x3F};
    const u8 kompa1[] = {0x65, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                         0x02, 0x91, 0x1D, 0x17, 0x87, 0xE6, 0xA9, 0xD7, 0x6F, 0x0C, 0xDB, 0x1B, 0x15, 0xA2,
                         0x48, 0x19, 0xF4, 0x6E, 0x04, 0xBF, 0x4B, 0x84, 0xEB, 0x20, 0xAD, 0x5E, 0xD4, 0x59,
                         0xD4, 0xF6, 0x61, 0x24, 0xA6, 0xCF, 0x3F, 0x11, 0x6C, 0x03, 0x22, 0xA9, 0xEE, 0xA1,
                         0x3C, 0x23, 0xA7, 0x2E, 0xED, 0x88, 0xAE, 0x4D, 0x00, 0x60, 0x46, 0x72, 0xBB, 0xEE};
    std::vector<u8> expected0 = {'B'};
    expected0.insert(expected0.end(), 16381, 'A');
    expected0.insert(expected0.end(), {'B', 'A'});
    std::vector<u8> expected1(4, 'A');
    expected1.insert(expected1.end(), 4, 'B');
    expected1.insert(expected1.end(), 3250 * 4, 'A');
    expected1.insert(expected1.end(), 4, 'B');
    expected1.insert(expected1.end(), 4, 'A');
    struct row {
        const codec& Codec;
        std::vector<u8> Stored;
        const std::vector<u8>& Expected;
    };
    const row rows[] = {{Codecs[0], std::vector<u8>(kompa0, kompa0 + sizeof kompa0), expected0},
                        {Codecs[1], std::vector<u8>(kompa1, kompa1 + sizeof kompa1), expected1}};
    for (const row& r : rows) {
        std::vector<u8> stored = r.Stored;
        stored.resize(stored.size() + 4, 0);  // the reader's spare bytes
        std::vector<u8> out(r.Expected.size() + 1, 0xEE);
        ASSERT_TRUE(r.Codec.DecodeChunk(false, s32(r.Stored.size()), stored.data(), s32(r.Expected.size()),
                                        out.data()))
            << r.Codec.Name;
        EXPECT_TRUE(std::equal(r.Expected.begin(), r.Expected.end(), out.begin())) << r.Codec.Name;
        EXPECT_EQ(out.back(), 0xEE);
    }
}

TEST(MarrowKompaTest, Kompa1LiteralModelFollowsTheBlockOffsetNotTheAddress) {
    std::vector<u8> bytes = Text(20000);
    std::vector<u8> stored;
    ASSERT_TRUE(Kompa1CompressChunk(false, bytes.data(), s32(bytes.size()), &stored));
    for (std::size_t shift = 0; shift < 4; ++shift) {
        std::vector<u8> out(bytes.size() + 4);
        ASSERT_TRUE(Kompa1Decompress(false, s32(stored.size()), stored.data(), s32(bytes.size()), out.data() + shift));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(shift))) << shift;
    }
}

TEST(MarrowKompaTest, HeadersOutsideTheFormatAndBadStopsFail) {
    std::vector<u8> bytes = Text(1000);
    for (const codec& c : Codecs) {
        std::vector<u8> stored;
        ASSERT_TRUE(c.Chunk(false, bytes.data(), s32(bytes.size()), &stored));
        std::vector<u8> out(bytes.size());
        log_recorder log;
        std::vector<u8> bad = stored;
        bad[4] = 0xFF;  // literal limit above 256
        bad[5] = 0x01;
        EXPECT_FALSE(c.DecodeChunk(false, s32(bad.size()), bad.data(), s32(out.size()), out.data())) << c.Name;
        bad = stored;
        bad[11] = 200;  // length limit above 65
        EXPECT_FALSE(c.DecodeChunk(false, s32(bad.size()), bad.data(), s32(out.size()), out.data())) << c.Name;
        EXPECT_FALSE(c.DecodeChunk(false, 8, stored.data(), s32(out.size()), out.data())) << c.Name;
        std::vector<u8> section;
        ASSERT_TRUE(c.Section(false, bytes.data(), s32(bytes.size()), 400, 600, &section));
        EXPECT_FALSE(c.DecodeSection(false, s32(section.size()), section.data(), 600, 400, s32(out.size()),
                                     out.data()))
            << c.Name;
        EXPECT_FALSE(c.DecodeSection(false, s32(section.size()), section.data(), 400, 2000, s32(out.size()),
                                     out.data()))
            << c.Name;
    }
}

TEST(MarrowKompaTest, TruncatedStreamsFail) {
    std::mt19937 rng(5);
    std::vector<u8> bytes(30000);
    for (u8& b : bytes) {
        b = u8(rng());
    }
    for (const codec& c : Codecs) {
        std::vector<u8> stored;
        ASSERT_TRUE(c.Section(false, bytes.data(), s32(bytes.size()), 10000, 20000, &stored));
        log_recorder log;
        for (std::size_t keep : {stored.size() / 2, std::size_t(36), stored.size() - 40}) {
            std::vector<u8> cut(stored.begin(), stored.begin() + std::ptrdiff_t(keep));
            std::vector<u8> out(bytes.size());
            EXPECT_FALSE(c.DecodeSection(false, s32(cut.size()), cut.data(), 10000, 20000, s32(out.size()), out.data()))
                << c.Name << " " << keep;
        }
        EXPECT_TRUE(log.HasPart("ends before") || log.HasPart("damaged")) << log.All();
    }
}

// Damaged streams never crash and never write outside the block: the block
// sits between guard bytes that must survive every decode (and ASan watches
// the stored bytes, which are exactly as long as the vector).
TEST(MarrowKompaTest, MutatedStreamsFailCleanly) {
    s32 stop16 = 0;
    s32 stop8 = 0;
    std::vector<u8> bytes = AnimationLike(6000, &stop16, &stop8);
    const std::size_t guard = 64;
    marrow::log_callback previous;
    GetLogCallback(&previous);
    SetLogCallback(log_callback{nullptr, nullptr});
    std::mt19937 rng(99);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    u32 failures = 0;
    u32 runs = 0;
    // At least a fixed number of decodes, however busy the machine is.
    while (runs < 40 || std::chrono::steady_clock::now() < deadline) {
        for (const codec& c : Codecs) {
            bool reversed = rng() & 1;
            std::vector<u8> stored;
            ASSERT_TRUE(c.Section(reversed, bytes.data(), s32(bytes.size()), stop16, stop8, &stored));
            u32 mutations = 1 + rng() % 8;
            for (u32 m = 0; m < mutations; ++m) {
                switch (rng() % 4) {
                    case 0:
                        stored[rng() % stored.size()] ^= u8(1u << (rng() % 8));
                        break;
                    case 1:
                        stored[rng() % stored.size()] = u8(rng());
                        break;
                    case 2:
                        stored.resize(std::max<std::size_t>(36, stored.size() - rng() % 64));
                        break;
                    default:
                        stored[36 + rng() % (stored.size() - 36)] = 0;
                        break;
                }
            }
            std::vector<u8> block(bytes.size() + 2 * guard, 0xA5);
            std::vector<u8> exact(stored);
            bool ok = c.DecodeSection(reversed, s32(exact.size()), exact.data(), stop16, stop8, s32(bytes.size()),
                                      block.data() + guard);
            failures += !ok;
            ++runs;
            for (std::size_t i = 0; i < guard; ++i) {
                ASSERT_EQ(block[i], 0xA5);
                ASSERT_EQ(block[block.size() - 1 - i], 0xA5);
            }
        }
    }
    SetLogCallback(previous);
    EXPECT_GT(runs, 20u);
    EXPECT_GT(failures, 0u);
}

// A file whose sections are stored with either encoder reads back to the
// same tree as the plain file; a damaged section fails the read cleanly.
TEST(MarrowKompaTest, CompressedFilesLoadTheSameTree) {
    std::string plain;
    {
        marrow::file* file = marrow_test::Load(marrow_test::WriteSample("sample"));
        ASSERT_NE(file, nullptr);
        plain = marrow_test::DumpOf(*file);
        FreeFile(file);
    }
    for (u32 compression : {u32(Kompa0Compression), u32(Kompa1Compression)}) {
        for (bool big : {false, true}) {
            for (s32 pointerSize : {32, 64}) {
                SCOPED_TRACE(std::to_string(compression) + (big ? " big " : " little ") + std::to_string(pointerSize));
                file_writer_options options = marrow_test::Options(pointerSize, big);
                options.CompressSection = KompaSectionCompressor(compression, options.ByteOrder);
                std::vector<u8> bytes = marrow_test::WriteSample("sample", options);
                EXPECT_EQ(marrow_test::GetWord(bytes, marrow_test::SectionFieldAt(0, marrow_test::CompressionField),
                                               big),
                          compression);
                log_recorder log;
                marrow::file* file = marrow_test::Load(bytes);
                ASSERT_NE(file, nullptr) << log.All();
                EXPECT_EQ(marrow_test::DumpOf(*file), plain);
                FreeFile(file);
                // Damage the stream of section 0.
                u32 offset = marrow_test::GetWord(bytes, marrow_test::SectionFieldAt(0, marrow_test::DataOffsetField), big);
                u32 size = marrow_test::GetWord(bytes, marrow_test::SectionFieldAt(0, marrow_test::DataSizeField), big);
                std::vector<u8> damaged = bytes;
                std::fill(damaged.begin() + offset + 36, damaged.begin() + offset + size, 0xFF);
                EXPECT_EQ(marrow_test::Load(damaged), nullptr);
            }
        }
    }
}

}  // namespace
