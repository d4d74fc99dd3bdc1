// halctool vfd: the known-answer description builds the 45 bytes worked out
// by hand, dump prints it as the middleware loads it, and a cut file fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace fs = std::filesystem;

namespace {

class VfdTool : public testing::Test {
protected:
    void SetUp() override {
        dir = tooltest::WorkFolder("halctool-vfd");
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    tooltest::run_result Run(const std::string& arguments) { return tooltest::RunHalctool(arguments, dir); }
    fs::path dir;
};

const std::string kDescription = std::string(HALC_SOURCE_DIR) + "/tests/ui_middleware/data/font_known_answer.xml";

TEST_F(VfdTool, KnownAnswerBuildsDumpsAndACutCopyFails) {
    ASSERT_EQ(Run("vfd build '" + kDescription + "' font.vfd").Status, 0);
    const std::string expected(
        "\x04\x20\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x61\x2e\x70\x6e\x67\x00\x41\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x3f\x00\x00\x80\x3f\x05\x00\x00\x00\x0a\x00\x0c\x00",
        45);
    EXPECT_EQ(Read("font.vfd"), expected);
    auto dump = Run("vfd dump font.vfd");
    EXPECT_EQ(dump.Status, 0);
    EXPECT_EQ(dump.Out, "vfd 4 32 1 1 0\npage 0 a.png\nglyph 65 0 0 0 0.5 1 3 -2 10 12\n");
    std::ofstream(dir / "cut.vfd", std::ios::binary) << expected.substr(0, 40);
    auto cut = Run("vfd dump cut.vfd");
    EXPECT_EQ(cut.Status, 1);
    EXPECT_NE(cut.Err.find("cut.vfd"), std::string::npos);
    EXPECT_NE(cut.Err.find("-24"), std::string::npos);
}

TEST_F(VfdTool, RecordsStayInDocumentOrderAndBadInputExitsOne) {
    std::ofstream(dir / "d.xml") << R"(<font version="3" size="7">
  <skip>0102</skip>
  <tag>ABCD</tag>
  <page name="p"/>
  <glyph code="66" page="0" s0="0" t0="0" s1="1" t1="1" x="-1" y="2" w="3" h="4"/>
  <glyph code="65" page="0" s0="0" t0="0" s1="1" t1="1" x="0" y="0" w="1" h="1"/>
</font>)";
    ASSERT_EQ(Run("vfd build d.xml d.vfd").Status, 0);
    std::string file = Read("d.vfd");
    ASSERT_EQ(file.size(), 8u + 2 + 4 + 2 + 2 + 54);
    EXPECT_EQ(file.substr(6, 4), std::string("\x02\x00\x01\x02", 4));
    EXPECT_EQ(file.substr(10, 6), std::string("\x02\x00\x00\x00\xAB\xCD", 6));
    EXPECT_EQ(file.substr(18, 2), std::string("\x42\x00", 2));  // 66 first, as written
    auto dump = Run("vfd dump d.vfd");
    EXPECT_EQ(dump.Status, 0);
    EXPECT_EQ(dump.Out, "vfd 3 7 1 2 2\npage 0 p\nglyph 65 0 0 0 1 1 -2 -2 1 1\nglyph 66 0 0 0 1 1 -3 0 3 4\n");
    std::ofstream(dir / "bad.xml") << "<font version=\"4\"/>";
    auto bad = Run("vfd build bad.xml out.vfd");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(Run("vfd").Status, 2);
    EXPECT_EQ(Run("vfd dump missing.vfd").Status, 1);
}

// Versions 4 and 5 are read only in code order: the builder sorts their
// glyphs (equal codes keep their order), so what it writes loads.
TEST_F(VfdTool, VersionFourGlyphsAreWrittenInCodeOrder) {
    std::ofstream(dir / "v4.xml") << R"(<font version="4" size="7">
  <page name="p"/>
  <glyph code="66" page="0" s0="0" t0="0" s1="1" t1="1" x="0" y="0" w="1" h="1"/>
  <glyph code="65" page="0" s0="0" t0="0" s1="1" t1="1" x="0" y="0" w="2" h="2"/>
  <glyph code="66" page="0" s0="0" t0="0" s1="1" t1="1" x="0" y="0" w="3" h="3"/>
</font>)";
    ASSERT_EQ(Run("vfd build v4.xml v4.vfd").Status, 0);
    const std::string file = Read("v4.vfd");
    ASSERT_EQ(file.size(), 8u + 4 + 2 + 3 * 27);
    // Records at 14, 41, 68: codes 65, 66, 66; the two 66s as written (w 1, then w 3).
    EXPECT_EQ(file.substr(14, 2), std::string("\x41\x00", 2));
    EXPECT_EQ(file.substr(41, 2), std::string("\x42\x00", 2));
    EXPECT_EQ(file.substr(41 + 23, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(file.substr(68 + 23, 2), std::string("\x03\x00", 2));
    auto dump = Run("vfd dump v4.vfd");
    EXPECT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out,
              "vfd 4 7 1 3 0\npage 0 p\nglyph 65 0 0 0 1 1 -2 -2 2 2\nglyph 66 0 0 0 1 1 -2 -2 1 1\n"
              "glyph 66 0 0 0 1 1 -2 -2 3 3\n");
}

// The header's counts fix a descriptor's length (8 bytes at the least):
// bytes after the records are refused, the padding of a shorter one is not.
TEST_F(VfdTool, BytesAfterTheRecordsAreRefused) {
    ASSERT_EQ(Run("vfd build '" + kDescription + "' font.vfd").Status, 0);
    tooltest::Spit(dir / "long.vfd", Read("font.vfd") + std::string(1, '\0'));
    auto longer = Run("vfd dump long.vfd");
    EXPECT_EQ(longer.Status, 1);
    EXPECT_EQ(longer.Out, "");
    EXPECT_NE(longer.Err.find("1 bytes follow"), std::string::npos) << longer.Err;
    // Version 1, no pages, no glyphs: 6 bytes of header, padded to 8.
    tooltest::Spit(dir / "small.vfd", std::string("\x01\x10\x00\x00\x00\x00\x00\x00", 8));
    auto small = Run("vfd dump small.vfd");
    EXPECT_EQ(small.Status, 0) << small.Err;
    EXPECT_EQ(small.Out, "vfd 1 16 0 0 0\n");
    tooltest::Spit(dir / "small9.vfd", std::string("\x01\x10\x00\x00\x00\x00\x00\x00\x00", 9));
    EXPECT_EQ(Run("vfd dump small9.vfd").Status, 1);
}

}  // namespace
