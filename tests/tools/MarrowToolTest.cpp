/*
 * Runs halctool marrow write and marrow dump on named samples in both byte orders and pointer
 * sizes, and compares the dumps, statuses and stderr. Every test writes the files it reads, as all
 * share one folder and names such as b.mrw and whole.mrw come back in several tests. The damage
 * tests read a good file as bytes, cut or patch it and dump the result, which must fail with one
 * line and no output. The patches go to fixed offsets, and the helpers that make them have to be
 * told the file's byte order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::Lines;
using tooltest::run_result;
using tooltest::Slurp;

std::string WorkDir() { return tooltest::WorkFolder("marrow_tool_test").string(); }

// The tool runs in the work folder, so commands name files bare, while the tests' own reads and
// writes need the folder in front.
run_result Halc(const std::string& Arguments) { return tooltest::RunHalctool(Arguments, WorkDir()); }

}  // namespace

TEST(MarrowToolTest, BigEndianAndNativeFilesOfTheSampleDumpAlike) {
    ASSERT_EQ(0, Halc("marrow write sample b.mrw").Status);
    ASSERT_EQ(0, Halc("marrow write sample c.mrw --order be").Status);
    run_result native = Halc("marrow dump b.mrw");
    ASSERT_EQ(0, native.Status) << native.Err;
    EXPECT_EQ("", native.Err);
    EXPECT_NE(std::string::npos, native.Out.find("Meshes[1].Skeleton = -> Skeleton\n"));
    // The key holds a real tab, which the dump prints as the four characters \x09.
    EXPECT_NE(std::string::npos, native.Out.find("Properties[1].Key = \"tab\\x09here\"\n"));
    run_result big = Halc("marrow dump c.mrw");
    ASSERT_EQ(0, big.Status) << big.Err;
    EXPECT_EQ(native.Out, big.Out);
    // The note about byte order goes to stderr, so the dumps can still be equal.
    EXPECT_NE(std::string::npos, big.Err.find("Endian mismatch between current platform and source."));
}

TEST(MarrowToolTest, TheConsolesLayoutDumpsLikeTheNativeOne) {
    ASSERT_EQ(0, Halc("marrow write sample a.mrw --order be --pointer-size 32").Status);
    ASSERT_EQ(0, Halc("marrow write sample b.mrw").Status);
    run_result console = Halc("marrow dump a.mrw");
    run_result native = Halc("marrow dump b.mrw");
    ASSERT_EQ(0, console.Status) << console.Err;
    ASSERT_EQ(0, native.Status) << native.Err;
    EXPECT_EQ(native.Out, console.Out);
    // This is all of stderr: when the pointer size is converted too, no line about the byte order
    // comes with it.
    EXPECT_EQ("halctool: warning: Converting pointer size from 32 to 64.  This is EXTREMELY SLOW!\n", console.Err);
}

TEST(MarrowToolTest, DamagedFilesExitOneWithOneLine) {
    ASSERT_EQ(0, Halc("marrow write sample whole.mrw").Status);
    std::string dir = WorkDir();
    std::string whole = Slurp(dir + "/whole.mrw");
    struct damaged {
        const char* Name;
        std::string Bytes;
    };
    std::string mutated = whole;
    // Byte 115 is the top byte of a little-endian word, so the size becomes at least 0x7F000000.
    // This relies on the native order being little-endian.
    mutated[104 + 8 + 3] = char(0x7F);  // the first section's stored size, now beyond its expanded size
    // The cut at 120 falls inside the first section record, which runs from 104 to 148.
    const damaged files[] = {
        {"truncated.mrw", whole.substr(0, 120)},
        {"half.mrw", whole.substr(0, whole.size() / 2)},
        {"mutated.mrw", mutated},
        {"text.mrw", "not an animation file at all, just some words"},
    };
    for (const damaged& file : files) {
        std::ofstream(dir + "/" + file.Name, std::ios::binary) << file.Bytes;
        run_result result = Halc(std::string("marrow dump ") + file.Name);
        EXPECT_EQ(1, result.Status) << file.Name;
        EXPECT_EQ(1, Lines(result.Err)) << file.Name << ": " << result.Err;
        // Searching backwards from 0 can match at the very start and nowhere else.
        EXPECT_EQ(0u, result.Err.rfind("halctool: ", 0)) << result.Err;
        EXPECT_EQ("", result.Out);
    }
    EXPECT_EQ(1, Halc("marrow dump missing.mrw").Status);
    // An unknown sample or pointer size is a bad value, status 1; a bare marrow lacks its
    // subcommand, status 2.
    EXPECT_EQ(1, Halc("marrow write nosuchsample x.mrw").Status);
    EXPECT_EQ(1, Halc("marrow write sample x.mrw --pointer-size 16").Status);
    EXPECT_EQ(2, Halc("marrow").Status);
}

TEST(MarrowToolTest, PointerSizeAndMagicOptionsChangeTheFile) {
    ASSERT_EQ(0, Halc("marrow write minimal m64.mrw").Status);
    ASSERT_EQ(0, Halc("marrow write minimal m32.mrw --pointer-size 32 --order be --old-magic").Status);
    std::string dir = WorkDir();
    std::string m32 = Slurp(dir + "/m32.mrw");
    ASSERT_GT(m32.size(), 16u);
    // Both sides are char, because where char is signed the byte reads as negative and would not
    // equal the int 0xCA.
    EXPECT_EQ(char(0xCA), m32[0]);
    EXPECT_NE(Slurp(dir + "/m64.mrw").size(), m32.size());
    run_result native = Halc("marrow dump m64.mrw");
    EXPECT_EQ(0, native.Status);
    EXPECT_EQ("Answer = 42\n", native.Out);
}

namespace {

using u32 = std::uint32_t;
using u8 = std::uint8_t;

// Bytes 00 00 00 2C give 44 when Big and 0x2C000000 otherwise. The cast to u8 comes before
// widening, or a byte from 0x80 up could spread its sign over the higher bits. At + 4 must not
// pass the end of File.
u32 Word(const std::string& File, std::size_t At, bool Big) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) {
        u32 b = u8(File[At + std::size_t(i)]);
        v |= Big ? b << (24 - 8 * i) : b << (8 * i);
    }
    return v;
}

// The inverse of Word. It overwrites four bytes in place, so the length and every later offset
// stay valid.
void PutWord(std::string& File, std::size_t At, u32 Value, bool Big) {
    for (int i = 0; i < 4; ++i) {
        File[At + std::size_t(i)] = char(Big ? Value >> (24 - 8 * i) : Value >> (8 * i));
    }
}

// Container offsets: header at 32, root object at header + 28, section
// records of 44 bytes at 104.
constexpr std::size_t RootObjectAt = 32 + 28;
// Gives a position in the file: field 12 of section 2 is at 104 + 88 + 12 = 204.
std::size_t SectionField(u32 Section, std::size_t Field) { return 104 + 44 * Section + Field; }

}  // namespace

// A tree that reaches past its section, a fix-up aimed at no section and a
// file cut inside its last record array: each layout refuses them with one line.
TEST(MarrowToolTest, DamagedTreesFixupsAndRecordArraysExitOne) {
    struct layout {
        const char* Options;
        bool Big;
    };
    // Big must agree with the order in Options, or the words are read and patched the wrong way
    // round.
    const layout layouts[] = {{"", false}, {"--order be", true}, {"--pointer-size 32", false},
                              {"--pointer-size 32 --order be", true}};
    std::string dir = WorkDir();
    for (const layout& l : layouts) {
        ASSERT_EQ(0, Halc(std::string("marrow write sample whole.mrw ") + l.Options).Status);
        const std::string whole = Slurp(dir + "/whole.mrw");
        std::string tree = whole;
        const u32 rootSection = Word(whole, RootObjectAt, l.Big);
        // The word after the root's section is its offset there. Four bytes before the section's
        // end, the root starts inside but its members run out.
        PutWord(tree, RootObjectAt + 4, Word(whole, SectionField(rootSection, 12), l.Big) - 4, l.Big);
        std::string fixup = whole;
        // Field 28 is where section 0's fix-ups begin, and the second word of a record names the
        // target section. Section 0 must have a fix-up for this to hit one.
        PutWord(fixup, Word(whole, SectionField(0, 28), l.Big) + 4, 0xFFFFFFFFu, l.Big);
        u32 end = 0;
        // Finds the furthest end of the arrays of 12-byte and 16-byte records: one at 600 with 5
        // records of 12 ends at 660. Cutting at end - 1 then takes the last byte of the last
        // record, even if other data follows it.
        for (u32 s = 0; s < Word(whole, 32 + 16, l.Big); ++s) {
            end = std::max(end, Word(whole, SectionField(s, 28), l.Big) + 12 * Word(whole, SectionField(s, 32), l.Big));
            end = std::max(end, Word(whole, SectionField(s, 36), l.Big) + 16 * Word(whole, SectionField(s, 40), l.Big));
        }
        const std::pair<const char*, std::string> files[] = {
            {"tree.mrw", tree}, {"fixup.mrw", fixup}, {"cut.mrw", whole.substr(0, end - 1)}};
        for (const auto& [name, bytes] : files) {
            tooltest::Spit(dir + "/" + name, bytes);
            run_result result = Halc(std::string("marrow dump ") + name);
            EXPECT_EQ(1, result.Status) << l.Options << " " << name;
            EXPECT_EQ(1, Lines(result.Err)) << l.Options << " " << name << ": " << result.Err;
            EXPECT_EQ("", result.Out);
        }
    }
}
